#pragma once

#include "tw/backend/native/auth_client.h"
#include "tw/backend/native/endpoints.h"
#include "tw/backend/native/settings.h"
#include "tw/backend/value.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tw::backend::native {

// A document of a result with the time of its last write, which tells one version from the next.
struct StoredDocument {
    Document document;
    // RFC 3339 as the backend wrote it.
    std::string updateTime;
};

// The document store's REST calls that the listener makes, as the current user of `auth`.
// Blocking; any thread, several at once.
class DocumentStoreClient {
public:
    DocumentStoreClient(Endpoints endpoints, ClientSettings settings, std::shared_ptr<AuthClient> auth);

    // runQuery: the result in its order. Raises BackendError.
    std::vector<StoredDocument> runQuery(const nlohmann::json& structuredQuery);

    // runAggregationQuery with one count of at most `upTo` documents. Raises BackendError.
    std::int64_t count(const nlohmann::json& structuredQuery, std::int64_t upTo);

    // The document reads these calls have been billed, by the backend's rules: one per returned
    // document and at least one per query, one per started thousand counted index entries.
    std::uint64_t billedReads() const noexcept { return billedReads_.load(); }

private:
    // Sends `body` to documents:<method> with the current user's id token (none without a user). An
    // answer of "unauthenticated" renews the token once and sends again.
    nlohmann::json call(const char* method, const nlohmann::json& body);

    const Endpoints endpoints_;
    const ClientSettings settings_;
    const std::shared_ptr<AuthClient> auth_;
    std::atomic<std::uint64_t> billedReads_{0};
};

} // namespace tw::backend::native
