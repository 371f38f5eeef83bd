/*
 * Builds the client's parts in order: the endpoints from the options and settings, then the auth
 * client, the document store client that shares it, and the cache in the state folder. listen()
 * gives each new listener shared pointers to these parts and the settings' timing.
 */
#include "tw/backend/native/backend_app.h"

namespace tw::backend::native {

BackendApp::BackendApp(BackendOptions options, ClientSettings settings)
    : options_(std::move(options)), settings_(std::move(settings)),
      endpoints_(Endpoints::resolve(options_, settings_)),
      auth_(std::make_shared<AuthClient>(endpoints_, settings_)),
      store_(std::make_shared<DocumentStoreClient>(endpoints_, settings_, auth_)),
      cache_(std::make_shared<QueryCache>(settings_.stateDirectory)) {}

std::unique_ptr<QueryListener> BackendApp::listen(QuerySpec query, QueryListener::SnapshotHandler onSnapshot,
                                                  QueryListener::ErrorHandler onError) {
    return std::make_unique<QueryListener>(std::move(query), store_, auth_, cache_, settings_.timing,
                                           std::move(onSnapshot), std::move(onError));
}

} // namespace tw::backend::native
