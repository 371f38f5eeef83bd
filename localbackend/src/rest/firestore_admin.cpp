/*
 * Talks to the Firestore emulator's REST interface for one project and presents the owner token on
 * every call. It offers single-document reads through batchGet, batches of writes through commit,
 * and a wipe of the whole database. Paths given to it are relative document paths such as
 * events/abc, which are turned into full resource names or URL paths here. checkDocumentId lets
 * callers refuse ids the store would not accept before they build a path from them.
 */
#include "tw/localbackend/firestore_admin.h"

#include "tw/localbackend/errors.h"

#include <stdexcept>

namespace tw::localbackend {

namespace {

// Owner rights: the emulator lets this token past the access rules.
constexpr const char* kOwnerToken = "owner";

} // namespace

FirestoreAdmin::FirestoreAdmin(HostPort address, std::string projectId)
    : rest_(std::move(address)), projectId_(std::move(projectId)) {}

// This is the resource name used inside request bodies; documentsUrlPath is the matching URL with
// the /v1 prefix.
std::string FirestoreAdmin::documentName(const std::string& path) const {
    return "projects/" + projectId_ + "/databases/(default)/documents/" + path;
}

std::string FirestoreAdmin::documentsUrlPath() const {
    return "/v1/projects/" + projectId_ + "/databases/(default)/documents";
}

// Returns the document's JSON, or nullopt when the store reports it missing. A failure status
// throws through throwUnlessOk.
std::optional<nlohmann::json> FirestoreAdmin::get(const std::string& path) const {
    const JsonReply reply = rest_.call("POST", documentsUrlPath() + ":batchGet",
                                       {{"documents", {documentName(path)}}}, kOwnerToken);
    throwUnlessOk(reply);
    // One element per asked name: {"found": document} or {"missing": name}, beside a "readTime".
    if (reply.body.is_array()) {
        // Elements with neither key are skipped.
        for (const auto& element : reply.body) {
            if (element.contains("found"))
                return element["found"];
            if (element.contains("missing"))
                return std::nullopt;
        }
    }
    // A reply with no found or missing entry is treated as an unusable store, not as an absent
    // document.
    throw UnavailableError("the document store's batchGet answered " + reply.body.dump());
}

nlohmann::json FirestoreAdmin::commit(const nlohmann::json& writes) const {
    const JsonReply reply =
        rest_.call("POST", documentsUrlPath() + ":commit", {{"writes", writes}}, kOwnerToken);
    throwUnlessOk(reply);
    return reply.body;
}

// A null body makes RestClient send an empty payload.
void FirestoreAdmin::clear() const {
    throwUnlessOk(rest_.call("DELETE",
                             "/emulator/v1/projects/" + projectId_ + "/databases/(default)/documents",
                             nullptr, kOwnerToken));
}

// Refuses, for example, "", ".", "a/b" and "__x__". "__" alone is only two characters and passes.
// The size limit counts bytes, not characters.
void checkDocumentId(const std::string& id) {
    const bool reserved = id.size() >= 4 && id.starts_with("__") && id.ends_with("__");
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos || reserved ||
        id.size() > 1500)
        throw std::invalid_argument("not a usable document id: \"" + id + "\"");
}

} // namespace tw::localbackend
