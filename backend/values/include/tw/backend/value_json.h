#pragma once

// Values and documents in the JSON form of the document store's REST interface (Firestore v1):
//
//   {"stringValue": "text"}          {"integerValue": "42"}          {"doubleValue": 1.5 | "NaN"}
//   {"booleanValue": true}           {"nullValue": null}             {"bytesValue": "3q2+7w=="}
//   {"timestampValue": "2024-05-01T12:30:00.250Z"}                   {"referenceValue": "projects/..."}
//   {"geoPointValue": {"latitude": 52.5, "longitude": 13.4}}
//   {"arrayValue": {"values": [...]}}   {"mapValue": {"fields": {"key": {...}}}}
//
// The backend client's cache and its bridges pass documents in this same form, so encoding and
// decoding are exact inverses: decodeValue(encodeValue(v)) == v for every Value. Texts, keys and
// names must be UTF-8 to be written out as JSON text; every decoded one is.
//
// Every malformed input raises tw::FormatError, whose text says where the problem sits (a document's
// name, a field path such as payload.items[2]) and what it is. Nothing here blocks or keeps state,
// so any thread may call it.

#include "tw/backend/value.h"

#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

namespace tw::backend {

// One value, an object with exactly one member such as {"stringValue": "..."}. Lenient where the
// interface's own JSON reader is: "integerValue" also as a JSON number, "doubleValue" also as an
// integer, "nullValue" also as "NULL_VALUE", bytes also URL-safe or unpadded, a geo point's zero
// coordinates omitted, "arrayValue" without "values" and "mapValue" without "fields".
Value decodeValue(const nlohmann::json& json);
nlohmann::json encodeValue(const Value& value);

// A "fields" object, from field name to value; null stands for no fields.
Map decodeFields(const nlohmann::json& json);
nlohmann::json encodeFields(const Map& fields);

// A document, {"name": ".../documents/events/ID", "fields": {...}, ...}; its id is the last segment
// of the name. Members other than "name" and "fields" (createTime, updateTime) are ignored.
Document decodeDocument(const nlohmann::json& json);
// Writes {"name": parent + "/" + id, "fields": {...}}, or the bare id as the name without a parent.
nlohmann::json encodeDocument(const Document& document, std::string_view parent = {});

// A runQuery answer: an array of elements, of which those with a "document" member yield the
// documents in the answer's order; the others (readTime alone, skippedResults, done) are passed over.
// An element that carries an "error" raises tw::FormatError naming its status and message, so an
// answer cut short by a failure can never pass for a shorter result; callers that map the backend's
// errors look for one before decoding.
std::vector<Document> decodeQueryResponse(const nlohmann::json& json);
// The same from the answer's text; text that is not JSON raises tw::FormatError.
std::vector<Document> parseQueryResponse(std::string_view text);

} // namespace tw::backend
