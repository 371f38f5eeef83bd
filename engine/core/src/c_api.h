#pragma once

#include "tw_engine_api.h"

namespace tw::engine {

class Engine;

// Sets the table's header and core entries; the entries appended later stay null.
void fillCoreApi(TwEngineApi& api, Engine* engine);

} // namespace tw::engine
