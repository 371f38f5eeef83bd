/*
 * Plays the phone app's part against the Firestore emulator: it issues six-digit pairing codes and
 * writes, changes and deletes event documents. Fields collects a pending change in three disjoint
 * sets: typed values, fields the server stamps with its request time, and fields to remove.
 * PhoneApp turns that change into one REST commit write through its FirestoreAdmin. Writes carry a
 * currentDocument precondition where an overwrite would be wrong, so a clash surfaces as a
 * BackendError. Pairing-code issuing catches those errors and draws again.
 */
#include "tw/localbackend/phone_app.h"

#include "tw/localbackend/errors.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace tw::localbackend {

namespace {

// Draws tried per issuePairingCode call. Each draw is one of 1,000,000 codes, and a draw is
// skipped when its code is still held, or lost when another writer commits first.
constexpr int kCodeAttempts = 50;

// Builds count decimal digits, each drawn uniformly from 0 to 9. Leading zeros are kept, so 6
// digits span 000000 to 999999.
std::string randomDigits(std::size_t count) {
    // random_device reads the kernel's generator here: codes must not be predictable.
    static thread_local std::random_device device;
    std::uniform_int_distribution<int> digit(0, 9);
    std::string code;
    for (std::size_t i = 0; i < count; ++i)
        code += static_cast<char>('0' + digit(device));
    return code;
}

// Lists one REQUEST_TIME transform per request-time field. The store then stamps those fields with
// its own commit time instead of a value sent by the client.
nlohmann::json requestTimeTransforms(const Fields& fields) {
    nlohmann::json transforms = nlohmann::json::array();
    for (const auto& name : fields.requestTimeFields())
        transforms.push_back({{"fieldPath", name}, {"setToServerValue", "REQUEST_TIME"}});
    return transforms;
}

// Field names go into update masks as field paths: anything but a plain identifier is quoted.
std::string fieldPath(const std::string& name) {
    // A plain name starts with a letter or underscore and holds only letters, digits and
    // underscores, so created_at passes as it is.
    const bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                       });
    if (plain)
        return name;
    // Other names are wrapped in backticks, with backticks and backslashes escaped. For example,
    // my-field becomes `my-field`, 1x becomes `1x`, a`b becomes `a\`b` and an empty name becomes
    // ``.
    std::string quoted = "`";
    for (const char c : name) {
        if (c == '`' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "`";
}

// Builds a full-document update that names the document by its path. The transforms list is
// attached only when at least one request-time field was asked for.
nlohmann::json documentWrite(const FirestoreAdmin& store, const std::string& path,
                             const nlohmann::json& values, const Fields& fields) {
    nlohmann::json write = {{"update", {{"name", store.documentName(path)}, {"fields", values}}}};
    if (!fields.requestTimeFields().empty())
        write["updateTransforms"] = requestTimeTransforms(fields);
    return write;
}

} // namespace

// Every setter first forgets the name in all three sets, so a field sits in only one of them and
// the last call wins. Setting a field after remove(name) cancels the removal.
Fields& Fields::set(const std::string& name, nlohmann::json firestoreValue) {
    forget(name);
    values_[name] = std::move(firestoreValue);
    return *this;
}

Fields& Fields::setText(const std::string& name, std::string_view text) {
    return set(name, firestore::stringValue(text));
}

Fields& Fields::setTimestamp(const std::string& name, firestore::Timestamp t) {
    return set(name, firestore::timestampValue(t));
}

Fields& Fields::setNull(const std::string& name) {
    return set(name, firestore::nullValue());
}

// The field gets no value here; the server stamps it at commit time through documentWrite's
// transforms.
Fields& Fields::setRequestTime(const std::string& name) {
    forget(name);
    requestTime_.push_back(name);
    return *this;
}

// A removal takes effect through changeEvent's update mask. writeEvent replaces the whole
// document, so there a removed field is simply absent.
Fields& Fields::remove(const std::string& name) {
    forget(name);
    removed_.push_back(name);
    return *this;
}

// True when no set, request-time or remove call is still in effect.
bool Fields::empty() const {
    return values_.empty() && requestTime_.empty() && removed_.empty();
}

void Fields::forget(const std::string& name) {
    values_.erase(name);
    std::erase(requestTime_, name);
    std::erase(removed_, name);
}

// The store client keeps the address and project id for every document name and URL built later.
PhoneApp::PhoneApp(HostPort firestore, std::string projectId)
    : store_(std::move(firestore), std::move(projectId)) {}

// Issues a code that maps to userId until now + lifetime, so a lifetime of 0 yields a code that is
// already expired. Both timestamps are taken once, so every draw in the loop writes the same
// createdAt and expiresAt.
std::string PhoneApp::issuePairingCode(const std::string& userId, std::chrono::seconds lifetime) {
    if (userId.empty())
        throw std::invalid_argument("a pairing code needs the phone user's id");
    const auto now = std::chrono::system_clock::now();
    const nlohmann::json fields = {
        {"userId", firestore::stringValue(userId)},
        {"createdAt", firestore::timestampValue(firestore::Timestamp::fromTimePoint(now))},
        {"expiresAt", firestore::timestampValue(firestore::Timestamp::fromTimePoint(now + lifetime))},
    };
    for (int attempt = 0; attempt < kCodeAttempts; ++attempt) {
        const std::string code = randomDigits(6);
        const std::string path = "pairingCodes/" + code;
        // A full replacement: a usedBy left by an earlier holder of this code disappears with it.
        nlohmann::json write = {{"update", {{"name", store_.documentName(path)}, {"fields", fields}}}};
        // The read only chooses the precondition. Read and commit are not atomic, so the
        // precondition makes the commit fail if the document changed in between.
        const auto existing = store_.get(path);
        if (existing) {
            // A code still waiting for its PC stays that user's; a used or expired one is free again.
            const auto& old = (*existing)["fields"];
            const auto expires = firestore::timestampField(old, "expiresAt");
            // Expired means expiresAt at or before now, so with lifetime 0 a fresh code counts as
            // free at once. A missing or unparsable expiresAt also frees the code.
            const bool free =
                old.contains("usedBy") || !expires || *expires <= firestore::Timestamp::fromTimePoint(now);
            if (!free)
                continue;
            // Binds the commit to the updateTime seen by the read. If anyone rewrites the document
            // after the read, the commit fails instead of taking a code that was just reissued or
            // used.
            write["currentDocument"] = {{"updateTime", (*existing)["updateTime"]}};
        } else {
            // For a code never issued, the document must still be absent at commit. A concurrent
            // creator makes the commit fail, which the catch below handles by drawing again.
            write["currentDocument"] = {{"exists", false}};
        }
        try {
            store_.commit(nlohmann::json::array({write}));
            return code;
        } catch (const BackendError& e) {
            // Someone else took this code between the read and the write: draw another.
            if (e.status() != "ALREADY_EXISTS" && e.status() != "FAILED_PRECONDITION")
                throw;
        }
    }
    // Reached only after kCodeAttempts draws each found a held code or lost a race.
    throw std::runtime_error("no free pairing code found; clear the used ones");
}

// Writes an event owned by userId. Without id, a fresh random id is used and the document must not
// exist yet. With id, the write creates or fully replaces that event.
std::string PhoneApp::writeEvent(const std::string& userId, const Fields& fields,
                                 const std::optional<std::string>& id) {
    const std::string eventId = id.value_or(newDocumentId());
    checkDocumentId(eventId);
    nlohmann::json values = fields.values();
    // Set after the caller's values, so a userId among them is overwritten by the argument.
    values["userId"] = firestore::stringValue(userId);
    nlohmann::json write = documentWrite(store_, "events/" + eventId, values, fields);
    if (!id)
        write["currentDocument"] = {{"exists", false}};
    store_.commit(nlohmann::json::array({write}));
    return eventId;
}

// Changes only the named fields of an existing event. Fields with values are set; removed fields
// are in the mask but not in the data, so the store deletes them; request-time fields are stamped
// through transforms.
void PhoneApp::changeEvent(const std::string& id, const Fields& fields) {
    checkDocumentId(id);
    nlohmann::json write = documentWrite(store_, "events/" + id, fields.values(), fields);
    nlohmann::json mask = nlohmann::json::array();
    for (const auto& [name, value] : fields.values().items())
        mask.push_back(fieldPath(name));
    for (const auto& name : fields.removedFields())
        mask.push_back(fieldPath(name));
    // An empty mask would replace the whole document; with nothing to set, only the transforms run.
    write["updateMask"] = {{"fieldPaths", mask}};
    // The event must exist, so changing a missing id fails instead of creating a partial document.
    write["currentDocument"] = {{"exists", true}};
    store_.commit(nlohmann::json::array({write}));
}

// The event must exist, so deleting a missing id raises a BackendError instead of passing
// silently.
void PhoneApp::deleteEvent(const std::string& id) {
    checkDocumentId(id);
    store_.commit(nlohmann::json::array(
        {{{"delete", store_.documentName("events/" + id)}, {"currentDocument", {{"exists", true}}}}}));
}

// Wipes every document in the project's database, not just events.
void PhoneApp::clearAll() {
    store_.clear();
}

// Builds a 20-character id from 62 letters and digits. sizeof kAlphabet is 63 with the terminating
// NUL, so the range 0 to 61 picks only real characters.
std::string newDocumentId() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string id;
    for (int i = 0; i < 20; ++i)
        id += kAlphabet[pick(device)];
    return id;
}

} // namespace tw::localbackend
