/*
 * Converts between Value, Map and Document and the REST JSON form, in which each value is an
 * object holding one member whose key names its kind, such as "stringValue". Decoding recurses
 * through decodeAt and decodeFieldsAt. It carries a Where chain of stack frames for the location
 * and a depth counter, and any problem throws FormatError through fail, with a message led by that
 * location. Encoding visits the Value's variant with Encoder, which reaches nested maps through
 * encodeFields. parseQueryResponse parses text, then decodeQueryResponse walks the answer's
 * elements, collecting documents and throwing at the first error.
 */
#include "tw/backend/value_json.h"

#include "tw/backend/base64.h"
#include "tw/errors.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tw::backend {

namespace {

using nlohmann::json;

// The store itself allows 20 levels; the bound only keeps hostile input from exhausting the stack.
constexpr int maxDepth = 100;

// Where a value sits, as a chain of stack frames that is only turned into text when decoding fails.
// The root names what is being read ("document" with its name, "query answer element" with its index),
// every further frame a map key or a list index.
struct Where {
    // Points at the caller's frame on the stack, so a Where is only valid while the call that
    // built its parent is still running.
    const Where* parent = nullptr;
    std::string_view label;
    std::string_view field;
    // The maximum value means "no index". A frame carries either a field key or an index.
    std::size_t index = std::numeric_limits<std::size_t>::max();

    Where child(std::string_view key) const { return Where{this, {}, key}; }
    Where child(std::size_t position) const { return Where{this, {}, {}, position}; }
    bool isIndex() const { return index != std::numeric_limits<std::size_t>::max(); }
};

std::string quote(std::string_view text) {
    // Keeps error messages short. A 100-character text shows its first 60 characters, then "...",
    // inside quotes.
    constexpr std::size_t shown = 60;
    std::string out = "\"";
    out.append(text.substr(0, shown));
    if (text.size() > shown) {
        out.append("...");
    }
    out.push_back('"');
    return out;
}

std::string describe(const Where& where) {
    std::vector<const Where*> chain;
    for (const Where* node = &where; node != nullptr; node = node->parent) {
        chain.push_back(node);
    }
    // The root is the frame with no parent, and it was collected last.
    const Where& root = *chain.back();
    std::string text;
    if (!root.label.empty()) {
        text.append(root.label).append(" ");
        // A document's whole name, uncut: its id stands at the end.
        text.append(root.isIndex() ? std::to_string(root.index) : "\"" + std::string(root.field) + "\"");
    }
    std::string path;
    // This skips the root and walks from just below it down to the leaf, joining keys with dots
    // and writing indices in brackets. Example: root document "a/events/e1", then payload, then n
    // gives: document "a/events/e1", field payload.n. A Where{} root adds nothing, which gives
    // "field a[1]".
    for (auto it = std::next(chain.rbegin()); it != chain.rend(); ++it) {
        const Where& node = **it;
        if (node.isIndex()) {
            path.append("[").append(std::to_string(node.index)).append("]");
        } else {
            path.append(path.empty() ? "" : ".").append(node.field);
        }
    }
    if (!path.empty()) {
        text.append(text.empty() ? "field " : ", field ").append(path);
    }
    return text;
}

// Every decoding error passes through here, so messages read "location: problem", or just the
// problem when raised at an unlabelled root.
[[noreturn]] void fail(const Where& where, std::string_view problem) {
    std::string text = describe(where);
    if (!text.empty()) {
        text.append(": ");
    }
    text.append(problem);
    throw FormatError(std::move(text));
}

[[noreturn]] void failType(const Where& where, std::string_view member, std::string_view expected,
                           const json& found) {
    std::string problem(member);
    // Example: "stringValue must be a string, found number".
    problem.append(" must be ").append(expected).append(", found ").append(found.type_name());
    fail(where, problem);
}

const std::string& textOf(const json& value, std::string_view member, const Where& where) {
    if (!value.is_string()) {
        failType(where, member, "a string", value);
    }
    return value.get_ref<const std::string&>();
}

std::int64_t decodeInteger(const json& value, const Where& where) {
    if (value.is_number_integer()) {
        // Besides decimal strings, JSON integer numbers are accepted. Unsigned numbers above the
        // int64 maximum are refused rather than converted.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail(where, "integerValue " + value.dump() + " does not fit a signed 64-bit integer");
        }
        return value.get<std::int64_t>();
    }
    // Non-integer numbers such as 1.5 reach textOf and fail with "must be a string".
    const std::string& text = textOf(value, "integerValue", where);
    std::int64_t integer = 0;
    // from_chars takes no leading space or plus sign. "9223372036854775808" yields
    // result_out_of_range, and the end check refuses trailing text such as "12x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), integer);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        fail(where, "integerValue " + quote(text) + " is not a signed 64-bit integer");
    }
    return integer;
}

double decodeDouble(const json& value, const Where& where) {
    if (value.is_number()) {
        return value.get<double>();
    }
    const std::string& text = textOf(value, "doubleValue", where);
    // Only these three exact spellings are accepted, so "nan" or "1.5" written as strings are
    // refused.
    if (text == "NaN") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == "Infinity") {
        return std::numeric_limits<double>::infinity();
    }
    if (text == "-Infinity") {
        return -std::numeric_limits<double>::infinity();
    }
    fail(where, "doubleValue " + quote(text) + " is neither a number nor NaN, Infinity or -Infinity");
}

double coordinate(const json& point, const char* name, const Where& where) {
    const auto it = point.find(name);
    if (it == point.end() || it->is_null()) {
        return 0; // the interface leaves out coordinates that are zero
    }
    if (!it->is_number()) {
        failType(where, std::string("geoPointValue's ") + name, "a number", *it);
    }
    return it->get<double>();
}

Map decodeFieldsAt(const json& fields, const Where& where, int depth);

Value decodeAt(const json& value, const Where& where, int depth) {
    if (!value.is_object()) {
        failType(where, "a value", "an object such as {\"stringValue\": ...}", value);
    }
    // The single member's key names the kind; {} and objects with two kinds are refused here.
    if (value.size() != 1) {
        fail(where, "a value must hold exactly one member such as \"stringValue\", found " +
                        std::to_string(value.size()));
    }
    const auto member = value.begin();
    const std::string& kind = member.key();
    const json& inner = member.value();

    if (kind == "stringValue") {
        return Value(textOf(inner, kind, where));
    }
    if (kind == "integerValue") {
        return Value(decodeInteger(inner, where));
    }
    if (kind == "timestampValue") {
        const std::string& text = textOf(inner, kind, where);
        try {
            // A FormatError from the timestamp parser is raised again with this location in front.
            // fail never returns, so control cannot reach the next branch.
            return Value(Timestamp::fromRfc3339(text));
        } catch (const FormatError& error) {
            fail(where, error.detail());
        }
    }
    if (kind == "booleanValue") {
        if (!inner.is_boolean()) {
            failType(where, kind, "true or false", inner);
        }
        return Value(inner.get<bool>());
    }
    if (kind == "doubleValue") {
        return Value(decodeDouble(inner, where));
    }
    if (kind == "nullValue") {
        // Accepts both null and the string "NULL_VALUE".
        if (!inner.is_null() && !(inner.is_string() && inner.get_ref<const std::string&>() == "NULL_VALUE")) {
            failType(where, kind, "null", inner);
        }
        return Value();
    }
    if (kind == "mapValue" || kind == "arrayValue") {
        if (!inner.is_object()) {
            failType(where, kind, "an object", inner);
        }
        // Depth counts container levels, and only maps and arrays add one. Decoding is refused on
        // reaching the 100th level, before recursing any further.
        if (depth >= maxDepth) {
            fail(where, "values nest deeper than " + std::to_string(maxDepth) + " levels");
        }
        if (kind == "mapValue") {
            const auto fields = inner.find("fields");
            // A missing "fields" gives an empty Map. The level was already added here, and
            // decodeFieldsAt adds none itself.
            return Value(fields == inner.end() ? Map() : decodeFieldsAt(*fields, where, depth + 1));
        }
        List list;
        const auto values = inner.find("values");
        // A missing or null "values" gives an empty list.
        if (values != inner.end() && !values->is_null()) {
            if (!values->is_array()) {
                failType(where, "arrayValue's values", "an array", *values);
            }
            list.reserve(values->size());
            for (std::size_t i = 0; i < values->size(); ++i) {
                list.push_back(decodeAt((*values)[i], where.child(i), depth + 1));
            }
        }
        return Value(std::move(list));
    }
    if (kind == "bytesValue") {
        const std::string& text = textOf(inner, kind, where);
        auto bytes = base64::decode(text);
        if (!bytes) {
            fail(where, "bytesValue " + quote(text) + " is not base64");
        }
        return Value(Bytes{std::move(*bytes)});
    }
    if (kind == "referenceValue") {
        return Value(Reference{textOf(inner, kind, where)});
    }
    if (kind == "geoPointValue") {
        if (!inner.is_object()) {
            failType(where, kind, "an object", inner);
        }
        return Value(GeoPoint{coordinate(inner, "latitude", where), coordinate(inner, "longitude", where)});
    }
    // Any key matching none of the branches above ends here.
    fail(where, "unknown value kind " + quote(kind));
}

Map decodeFieldsAt(const json& fields, const Where& where, int depth) {
    // A null "fields" is treated like a missing one.
    if (fields.is_null()) {
        return Map();
    }
    if (!fields.is_object()) {
        failType(where, "fields", "an object", fields);
    }
    // The reader's objects iterate in key order, which is the order Map keeps.
    std::vector<Map::Entry> entries;
    entries.reserve(fields.size());
    for (const auto& [key, value] : fields.items()) {
        // Depth passes unchanged because the enclosing mapValue already counted this level.
        entries.emplace_back(key, decodeAt(value, where.child(key), depth));
    }
    // With the reader's key order, the Map constructor takes its already-sorted path.
    return Map(std::move(entries));
}

std::string errorText(const json& error) {
    if (!error.is_object()) {
        // Error payloads that are not objects are shown as raw JSON.
        return error.dump();
    }
    std::string text;
    if (const auto status = error.find("status"); status != error.end() && status->is_string()) {
        text = status->get<std::string>();
    }
    if (const auto code = error.find("code"); code != error.end() && code->is_number_integer()) {
        // Example: {"code": 503, "status": "UNAVAILABLE"} gives "UNAVAILABLE (503)". Adding a
        // message gives "UNAVAILABLE (503): message".
        text.append(text.empty() ? "" : " ").append("(").append(code->dump()).append(")");
    }
    if (const auto message = error.find("message"); message != error.end() && message->is_string()) {
        text.append(text.empty() ? "" : ": ").append(message->get<std::string>());
    }
    // When none of status, code or message is usable, the raw JSON is shown instead.
    return text.empty() ? error.dump() : text;
}

[[noreturn]] void failWithError(const Where& where, const json& error) {
    fail(where, "the query answer carries an error: " + errorText(error));
}

struct Encoder {
    json operator()(std::nullptr_t) const { return {{"nullValue", nullptr}}; }
    json operator()(bool boolean) const { return {{"booleanValue", boolean}}; }
    // Integers are written as decimal strings, and decodeInteger reads that form back.
    json operator()(std::int64_t integer) const { return {{"integerValue", std::to_string(integer)}}; }
    json operator()(double number) const {
        // NaN and the infinities have no JSON number form, so they are written as the strings
        // decodeDouble recognises.
        if (std::isnan(number)) {
            return {{"doubleValue", "NaN"}};
        }
        if (std::isinf(number)) {
            return {{"doubleValue", number > 0 ? "Infinity" : "-Infinity"}};
        }
        return {{"doubleValue", number}};
    }
    json operator()(const std::string& text) const { return {{"stringValue", text}}; }
    json operator()(const Timestamp& timestamp) const { return {{"timestampValue", timestamp.toRfc3339()}}; }
    json operator()(const Bytes& bytes) const { return {{"bytesValue", base64::encode(bytes.data)}}; }
    json operator()(const Reference& reference) const { return {{"referenceValue", reference.path}}; }
    json operator()(const GeoPoint& point) const {
        return {{"geoPointValue", {{"latitude", point.latitude}, {"longitude", point.longitude}}}};
    }
    json operator()(const List& list) const {
        // An empty list still writes "values": [].
        json values = json::array();
        for (const Value& value : list) {
            values.push_back(std::visit(*this, value.storage()));
        }
        json array = json::object();
        array["values"] = std::move(values);
        return {{"arrayValue", std::move(array)}};
    }
    json operator()(const Map& map) const {
        json inner = json::object();
        // Maps nest through encodeFields, which calls encodeValue again for each entry.
        inner["fields"] = encodeFields(map);
        return {{"mapValue", std::move(inner)}};
    }
};

} // namespace

Value decodeValue(const json& value) {
    // The Where{} root has no label, so messages start at the field path.
    return decodeAt(value, Where{}, 0);
}

json encodeValue(const Value& value) {
    return std::visit(Encoder{}, value.storage());
}

Map decodeFields(const json& fields) {
    return decodeFieldsAt(fields, Where{}, 0);
}

json encodeFields(const Map& fields) {
    json object = json::object();
    for (const auto& [key, value] : fields) {
        object[key] = encodeValue(value);
    }
    return object;
}

Document decodeDocument(const json& document) {
    if (!document.is_object()) {
        failType(Where{}, "a document", "an object", document);
    }
    const auto name = document.find("name");
    if (name == document.end() || !name->is_string()) {
        fail(Where{}, "a document needs a \"name\" string");
    }
    const std::string& path = name->get_ref<const std::string&>();
    // The root frame names the document by its full name, uncut.
    const Where where{nullptr, "document", path};
    const std::size_t slash = path.rfind('/');
    // The id is the text after the last slash, or the whole name when there is no slash. "events/"
    // gives an empty id, which is refused below.
    std::string id = slash == std::string::npos ? path : path.substr(slash + 1);
    if (id.empty()) {
        fail(where, "the name has no id as its last segment");
    }
    const auto fields = document.find("fields");
    // Members other than name and fields, such as createTime, are ignored.
    return Document{std::move(id), fields == document.end() ? Map() : decodeFieldsAt(*fields, where, 0)};
}

json encodeDocument(const Document& document, std::string_view parent) {
    std::string name(parent);
    // With an empty parent, the name is the id alone, which decodeDocument reads back as the same
    // id.
    if (!name.empty()) {
        name.push_back('/');
    }
    name.append(document.id);
    json object = json::object();
    object["name"] = std::move(name);
    object["fields"] = encodeFields(document.fields);
    return object;
}

std::vector<Document> decodeQueryResponse(const json& answer) {
    // A top-level object with an "error" member is the form for a failed request as a whole.
    if (answer.is_object() && answer.contains("error")) {
        failWithError(Where{}, answer["error"]);
    }
    if (!answer.is_array()) {
        failType(Where{}, "a query answer", "an array", answer);
    }
    std::vector<Document> documents;
    documents.reserve(answer.size());
    for (std::size_t i = 0; i < answer.size(); ++i) {
        const auto& element = answer[i];
        const Where where{nullptr, "query answer element", {}, i};
        if (!element.is_object()) {
            failType(where, "an element", "an object", element);
        }
        // An error element fails the whole answer, even after documents that decoded well.
        if (const auto error = element.find("error"); error != element.end()) {
            failWithError(where, *error);
        }
        // Elements without a "document" member, such as those holding only readTime and done, add
        // nothing.
        if (const auto document = element.find("document"); document != element.end()) {
            documents.push_back(decodeDocument(*document));
        }
    }
    return documents;
}

std::vector<Document> parseQueryResponse(std::string_view text) {
    json answer;
    try {
        answer = json::parse(text);
    } catch (const json::exception& error) {
        // The reader's texts start with its own tag, "[json.exception.parse_error.101] ".
        std::string_view detail = error.what();
        // Strips the library's bracketed tag, so the message reads "not JSON: parse error..."
        // directly.
        if (const auto tagEnd = detail.find("] "); detail.starts_with('[') && tagEnd != detail.npos) {
            detail.remove_prefix(tagEnd + 2);
        }
        throw FormatError("the query answer is not JSON: " + std::string(detail));
    }
    return decodeQueryResponse(answer);
}

} // namespace tw::backend
