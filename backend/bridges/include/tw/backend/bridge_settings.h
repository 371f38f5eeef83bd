#pragma once

#include "tw/backend/native/settings.h"

#include <optional>

namespace tw::backend::bridges {

// The settings that initializeApp gives the apps it makes from now on; nothing, the default, takes
// them from the environment (ClientSettings::fromEnvironment()). For tests, which point the client
// at a proxy, a state folder of their own or a short poll interval. Any thread.
void overrideClientSettings(std::optional<native::ClientSettings> settings);

} // namespace tw::backend::bridges
