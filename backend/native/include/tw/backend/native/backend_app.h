#pragma once

#include "tw/backend/native/auth_client.h"
#include "tw/backend/native/document_store_client.h"
#include "tw/backend/native/endpoints.h"
#include "tw/backend/native/query_cache.h"
#include "tw/backend/native/query_listener.h"
#include "tw/backend/native/settings.h"

#include <memory>

namespace tw::backend::native {

// One initialised backend app: its options and the clients that share its signed-in user.
class BackendApp {
public:
    // Raises BackendError when the options or the emulator settings cannot be used.
    BackendApp(BackendOptions options, ClientSettings settings);

    const BackendOptions& options() const noexcept { return options_; }
    const ClientSettings& settings() const noexcept { return settings_; }
    AuthClient& auth() noexcept { return *auth_; }
    DocumentStoreClient& store() noexcept { return *store_; }

    // A new live query of this app's document store, as its current user.
    std::unique_ptr<QueryListener> listen(QuerySpec query, QueryListener::SnapshotHandler onSnapshot,
                                          QueryListener::ErrorHandler onError);

private:
    BackendOptions options_;
    ClientSettings settings_;
    Endpoints endpoints_;
    std::shared_ptr<AuthClient> auth_;
    std::shared_ptr<DocumentStoreClient> store_;
    std::shared_ptr<QueryCache> cache_;
};

} // namespace tw::backend::native
