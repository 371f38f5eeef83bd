#pragma once

#include "tw/backend/native/document_store_client.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tw::backend::native {

// The last server result of each query, kept so that a listener's first result needs no network.
// One file per signed-in user and query under "<state folder>/cache/"; the file repeats both, and a
// result is only ever handed out for the very user and query it was stored for, so nothing of
// another user is ever shown. Any thread; files are replaced atomically.
class QueryCache {
public:
    explicit QueryCache(std::filesystem::path stateFolder);

    // The stored result, or nothing. A file that cannot be read or understood is removed, with one
    // line on standard error saying so.
    std::optional<std::vector<StoredDocument>> load(const std::string& uid,
                                                    const nlohmann::json& structuredQuery) const;
    // Stores the result; a failure is reported on standard error and otherwise ignored, since the
    // cache only saves a wait.
    void save(const std::string& uid, const nlohmann::json& structuredQuery,
              const std::vector<StoredDocument>& documents) const;

    std::filesystem::path fileFor(const std::string& uid, const nlohmann::json& structuredQuery) const;

private:
    std::filesystem::path stateFolder_;
    std::filesystem::path folder_;
};

} // namespace tw::backend::native
