#pragma once

#include "tw/backend/native/document_store_client.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace tw::backend::bridges {

// A listener's result as the stream event the app side reads (protocol.h's snapshot form).
nlohmann::json snapshotEvent(const std::vector<native::StoredDocument>& documents, bool fromCache);

} // namespace tw::backend::bridges
