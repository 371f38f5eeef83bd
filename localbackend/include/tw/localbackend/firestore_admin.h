#pragma once

#include "tw/localbackend/endpoints.h"
#include "tw/localbackend/rest_client.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tw::localbackend {

// The document store emulator with owner rights ("Authorization: Bearer owner"), which bypass the
// access rules: what the pairing service and the phone app's side use. Document paths are relative
// to the default database ("events/abc"); they travel in request bodies only, never in URLs.
class FirestoreAdmin {
public:
    explicit FirestoreAdmin(HostPort address, std::string projectId = kProjectId);

    // "projects/P/databases/(default)/documents/<path>"
    std::string documentName(const std::string& path) const;
    // ".../v1/projects/P/databases/(default)/documents", the base of the REST calls.
    std::string documentsUrlPath() const;

    // The document ({"name", "fields", "createTime", "updateTime"}), or nullopt when it does not exist.
    std::optional<nlohmann::json> get(const std::string& path) const;

    // Applies the writes (the REST "writes" array) atomically. Throws BackendError when a
    // precondition fails or the emulator refuses, UnavailableError when it cannot be reached.
    nlohmann::json commit(const nlohmann::json& writes) const;

    // Deletes every document of the project.
    void clear() const;

    const RestClient& rest() const { return rest_; }

private:
    RestClient rest_;
    std::string projectId_;
};

// Checks that `id` is usable as one path segment: not empty, no "/", not "." or "..", no "__x__" name.
// Throws std::invalid_argument otherwise.
void checkDocumentId(const std::string& id);

} // namespace tw::localbackend
