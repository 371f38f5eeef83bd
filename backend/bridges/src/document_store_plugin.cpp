#include "bridge_state.h"
#include "snapshot_event.h"
#include "tw/backend/protocol.h"
#include "tw/backend/query.h"
#include "tw_backend_plugins.h"

#include <string>

namespace {

using namespace tw::backend;
using nlohmann::json;

// "listen" {"query": <channel form>} starts a listener whose snapshots are the stream's events;
// a permanent failure is one error event and the end of the stream. "cancel" stops it.
void listen(bridges::BridgeState& state, const json& args, tw::native::EventSink sink) {
    std::shared_ptr<native::BackendApp> app = state.app();
    if (!app) {
        sink.error(protocol::noAppCode, "The default app has not been initialised.");
        sink.endOfStream();
        return;
    }
    QuerySpec query;
    try {
        query = decodeQuerySpec(args.is_object() ? args.value("query", json()) : json());
    } catch (const std::exception& error) {
        sink.error(protocol::invalidArgumentCode, error.what());
        sink.endOfStream();
        return;
    }
    const std::int64_t stream = sink.stream();
    bridges::BridgeState* owner = &state;
    state.addListener(
        stream, app->listen(
                    std::move(query),
                    [sink](const std::vector<native::StoredDocument>& documents, bool fromCache) mutable {
                        sink.success(bridges::snapshotEvent(documents, fromCache));
                    },
                    [sink, owner, stream](const native::BackendError& error) mutable {
                        sink.error(error.code(), error.message());
                        sink.endOfStream();
                        // Its thread is ending; the state lets go of it. Listeners stop before the
                        // state ends, so the state is alive while this runs.
                        owner->retireListener(stream);
                    }));
}

} // namespace

extern "C" void RegisterDocumentStorePlugin(TwPluginRegistrar* registrar) {
    std::optional<bridges::BridgeState::Attached> attached = bridges::BridgeState::attach(registrar);
    if (!attached)
        return;
    std::shared_ptr<bridges::BridgeState> state = attached->state;
    std::weak_ptr<bridges::BridgeState> weak = state;
    tw::native::setStreamHandler(
        attached->messenger, protocol::firestoreChannel,
        [state](const json& args, tw::native::EventSink sink) { listen(*state, args, std::move(sink)); },
        [weak](std::int64_t stream) {
            if (auto state = weak.lock())
                state->removeListener(stream);
        });
}
