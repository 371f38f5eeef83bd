/*
 * Encodes and decodes the snapshot event of the document-store stream channel: a list of
 * documents, each with an id and its typed fields, and the fromCache flag. Decoding checks the
 * shape and raises tw::FormatError at the first problem it finds.
 */
#include "tw/backend/protocol.h"

#include "tw/backend/value_json.h"
#include "tw/errors.h"

#include <nlohmann/json.hpp>

namespace tw::backend::protocol {

using nlohmann::json;

json encodeSnapshotDocument(const Document& document) {
    return json{{"id", document.id}, {"fields", encodeFields(document.fields)}};
}

json encodeSnapshot(const std::vector<Document>& documents, bool fromCache) {
    json list = json::array();
    for (const Document& document : documents)
        list.push_back(encodeSnapshotDocument(document));
    return json{{"documents", std::move(list)}, {"fromCache", fromCache}};
}

SnapshotData decodeSnapshot(const json& in) {
    if (!in.is_object())
        throw FormatError("snapshot: not an object");
    auto documents = in.find("documents");
    auto fromCache = in.find("fromCache");
    if (documents == in.end() || !documents->is_array() || fromCache == in.end() || !fromCache->is_boolean())
        throw FormatError("snapshot: needs a \"documents\" list and a boolean \"fromCache\"");
    SnapshotData out;
    out.fromCache = fromCache->get<bool>();
    out.documents.reserve(documents->size());
    for (const json& document : *documents) {
        // An element that is not an object skips the lookup and fails the id check.
        auto id = document.is_object() ? document.find("id") : document.end();
        if (id == document.end() || !id->is_string())
            throw FormatError("snapshot: a document has no text \"id\"");
        // A document without fields decodes to an empty map; a fields member of another form is
        // left to decodeFields.
        auto fields = document.find("fields");
        out.documents.push_back(
            Document{id->get<std::string>(), fields == document.end() ? Map() : decodeFields(*fields)});
    }
    return out;
}

} // namespace tw::backend::protocol
