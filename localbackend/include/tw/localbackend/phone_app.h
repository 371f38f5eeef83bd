#pragma once

#include "tw/localbackend/firestore_admin.h"
#include "tw/localbackend/firestore_value.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tw::localbackend {

// How long an issued pairing code stays valid unless the issuer says otherwise.
inline constexpr std::chrono::seconds kCodeLifetime{600};

// Fields to write into a document: typed values, fields set to the store's request time, and (when
// changing a document) fields to remove.
class Fields {
public:
    Fields& set(const std::string& name, nlohmann::json firestoreValue);
    Fields& setText(const std::string& name, std::string_view text);
    Fields& setTimestamp(const std::string& name, firestore::Timestamp t);
    Fields& setNull(const std::string& name);
    Fields& setRequestTime(const std::string& name);
    Fields& remove(const std::string& name);

    bool empty() const;
    const nlohmann::json& values() const { return values_; }
    const std::vector<std::string>& requestTimeFields() const { return requestTime_; }
    const std::vector<std::string>& removedFields() const { return removed_; }

private:
    void forget(const std::string& name);

    nlohmann::json values_ = nlohmann::json::object();
    std::vector<std::string> requestTime_;
    std::vector<std::string> removed_;
};

// What the phone app does to the backend, done with owner rights: it issues pairing codes and
// writes, changes and deletes hook events. Throws BackendError and UnavailableError as FirestoreAdmin
// does, and std::invalid_argument for an unusable id.
class PhoneApp {
public:
    explicit PhoneApp(HostPort firestore, std::string projectId = kProjectId);

    // Stores a new random 6-digit code for the phone user in pairingCodes/{code} and returns it.
    // A code that is still valid is never handed out twice; a used or expired one may be.
    std::string issuePairingCode(const std::string& userId, std::chrono::seconds lifetime = kCodeLifetime);

    // Writes events/{id} with "userId" and the fields, replacing a document of that id. Without an
    // id a new random one is made. Returns the id.
    std::string writeEvent(const std::string& userId, const Fields& fields,
                           const std::optional<std::string>& id = std::nullopt);
    // Sets and removes the given fields of an existing event; fails with NOT_FOUND when it is missing.
    void changeEvent(const std::string& id, const Fields& fields);
    // Deletes an existing event; fails with NOT_FOUND when it is missing.
    void deleteEvent(const std::string& id);

    // Deletes every document: events, pairing codes and pairings.
    void clearAll();

    const FirestoreAdmin& store() const { return store_; }

private:
    FirestoreAdmin store_;
};

// A random document id of 20 letters and digits, as the store's clients make them.
std::string newDocumentId();

} // namespace tw::localbackend
