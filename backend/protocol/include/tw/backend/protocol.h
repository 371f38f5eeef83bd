#pragma once

// What the app-side client and the three bridges say to each other over the engine's channels.
// backend/README.md describes the protocol; this header holds its names and its snapshot form, so
// that both sides compile the same text.

#include "tw/backend/value.h"

#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

namespace tw::backend::protocol {

// Method channel of BackendCorePlugin: "initializeApp".
inline constexpr std::string_view coreChannel = "tidewink/backend/core";
// Method channel of BackendAuthPlugin: "currentUser", "signInAnonymously", "getIdToken".
inline constexpr std::string_view authChannel = "tidewink/backend/auth";
// Stream channel of DocumentStorePlugin: "listen" with {"query": ...}, then snapshots.
inline constexpr std::string_view firestoreChannel = "tidewink/backend/firestore";

// The error codes of the bridges, beside those of the backend itself ("permission-denied", ...).
inline constexpr std::string_view noAppCode = "no-app";               // initializeApp has not run
inline constexpr std::string_view duplicateAppCode = "duplicate-app"; // initialised with other options
inline constexpr std::string_view invalidArgumentCode = "invalid-argument";
inline constexpr std::string_view noCurrentUserCode = "no-current-user";

// One snapshot as a stream event: {"documents": [{"id", "fields"}], "fromCache": bool}, the fields in
// the REST interface's typed form, so that every value arrives with its type.
struct SnapshotData {
    std::vector<Document> documents;
    bool fromCache = false;
};

nlohmann::json encodeSnapshot(const std::vector<Document>& documents, bool fromCache);
// One element of "documents", for senders that hold their documents in another container.
nlohmann::json encodeSnapshotDocument(const Document& document);
// Raises tw::FormatError for anything but the form above.
SnapshotData decodeSnapshot(const nlohmann::json& json);

} // namespace tw::backend::protocol
