/*
 * Turns a QuerySpec into two JSON forms and back. toStructuredQuery builds the document store's
 * REST structured query and quotes field paths through restFieldPath. encodeQuerySpec and
 * decodeQuerySpec give a plain channel form that keeps field names as written. check holds the
 * rules that the REST builder and the decoder both enforce: one top-level collection id, a named
 * field in every filter and order, and a limit of at least 1 when one is given. The private
 * helpers member and text turn a missing key or a non-text value into a FormatError that names
 * where it was met.
 */
#include "tw/backend/query.h"

#include "tw/backend/value_json.h"
#include "tw/errors.h"

#include <nlohmann/json.hpp>

namespace tw::backend {

namespace {

using nlohmann::json;

// True only for a non-empty segment of ASCII letters, digits and underscores that does not start
// with a digit. "user_1" passes, while "9lives" and "a-b" fail.
bool isPlainIdentifier(std::string_view segment) {
    if (segment.empty() || (segment[0] >= '0' && segment[0] <= '9'))
        return false;
    for (char c : segment) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

// Throws FormatError on the first broken rule. A collection containing any '/', such as "a/b/c",
// is refused, since only one top-level collection id is sent. Filter values and order directions
// are not checked here.
void check(const QuerySpec& query) {
    if (query.collection.empty() || query.collection.find('/') != std::string::npos)
        throw FormatError("query: the collection must be one top-level collection id, not \"" +
                          query.collection + "\"");
    for (const EqualityFilter& filter : query.filters)
        if (filter.field.empty())
            throw FormatError("query: a filter names no field");
    for (const FieldOrder& order : query.orders)
        if (order.field.empty())
            throw FormatError("query: an order names no field");
    // The limit is optional. Only a present value below 1 is refused, so 0 or -3 throw and an
    // absent limit passes.
    if (query.limit && *query.limit < 1)
        throw FormatError("query: the limit must be at least 1, not " + std::to_string(*query.limit));
}

json fieldReference(const std::string& field) {
    return json{{"fieldPath", restFieldPath(field)}};
}

// Returns a reference into `object`, so the result lives only as long as that JSON does. `where`
// names the enclosing part in the error message.
const json& member(const json& object, const char* name, const char* where) {
    auto it = object.find(name);
    if (it == object.end())
        throw FormatError(std::string("query: ") + where + " has no \"" + name + "\"");
    return *it;
}

std::string text(const json& value, const char* where) {
    if (!value.is_string())
        throw FormatError(std::string("query: ") + where + " must be a text");
    return value.get<std::string>();
}

} // namespace

// Splits on every '.' and quotes each segment that is not a plain identifier in backticks,
// escaping '`' and '\' with a backslash, then joins the segments with dots again. Empty segments
// are quoted too: "a..b" gives a.``.b.
std::string restFieldPath(const std::string& field) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = field.find('.', start);
        const std::string_view segment =
            std::string_view(field).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The first segment gets no dot before it (start is 0 and nothing is written yet). Every
        // later segment begins after a dot, so start is above 0 for it.
        if (!out.empty() || start > 0)
            out.push_back('.');
        if (isPlainIdentifier(segment)) {
            out.append(segment);
        } else {
            out.push_back('`');
            for (char c : segment) {
                if (c == '`' || c == '\\')
                    out.push_back('\\');
                out.push_back(c);
            }
            out.push_back('`');
        }
        // The last segment has no dot after it. Otherwise start moves one past the dot to the next
        // segment.
        if (dot == std::string::npos)
            return out;
        start = dot + 1;
    }
}

// Validates first, so no request is built for a query that check refuses.
json toStructuredQuery(const QuerySpec& query) {
    check(query);
    json structured = {{"from", json::array({json{{"collectionId", query.collection}}})}};
    json conditions = json::array();
    for (const EqualityFilter& filter : query.filters)
        conditions.push_back(json{{"fieldFilter",
                                   {{"field", fieldReference(filter.field)},
                                    {"op", "EQUAL"},
                                    {"value", encodeValue(filter.value)}}}});
    // One filter is sent bare, two or more are wrapped in an AND composite, and none leaves out
    // "where" altogether.
    if (conditions.size() == 1)
        structured["where"] = conditions[0];
    else if (conditions.size() > 1)
        structured["where"] = json{{"compositeFilter", {{"op", "AND"}, {"filters", conditions}}}};
    if (!query.orders.empty()) {
        json orders = json::array();
        for (const FieldOrder& order : query.orders)
            orders.push_back(json{{"field", fieldReference(order.field)},
                                  {"direction", order.descending ? "DESCENDING" : "ASCENDING"}});
        structured["orderBy"] = std::move(orders);
    }
    // An absent limit leaves the key out rather than sending null.
    if (query.limit)
        structured["limit"] = *query.limit;
    return structured;
}

// Keeps field names as written, with no REST quoting. Always writes "limit", as null when absent,
// so decodeQuerySpec reads back an equal QuerySpec. Does not call check.
json encodeQuerySpec(const QuerySpec& query) {
    json filters = json::array();
    for (const EqualityFilter& filter : query.filters)
        filters.push_back(json{{"field", filter.field}, {"value", encodeValue(filter.value)}});
    json orders = json::array();
    for (const FieldOrder& order : query.orders)
        orders.push_back(json{{"field", order.field}, {"descending", order.descending}});
    json out = {{"collection", query.collection}, {"filters", filters}, {"orders", orders}};
    out["limit"] = query.limit ? json(*query.limit) : json(nullptr);
    return out;
}

// Requires "collection", "filters" and "orders". "limit" may be missing or null, and both mean no
// limit. check runs last, so a well-formed object with an empty collection or a zero limit is
// still refused.
QuerySpec decodeQuerySpec(const json& in) {
    if (!in.is_object())
        throw FormatError("query: not an object");
    QuerySpec query;
    query.collection = text(member(in, "collection", "the query"), "the collection");
    const json& filters = member(in, "filters", "the query");
    const json& orders = member(in, "orders", "the query");
    if (!filters.is_array() || !orders.is_array())
        throw FormatError("query: filters and orders must be lists");
    for (const json& filter : filters) {
        if (!filter.is_object())
            throw FormatError("query: a filter is not an object");
        query.filters.push_back(EqualityFilter{text(member(filter, "field", "a filter"), "a filter's field"),
                                               decodeValue(member(filter, "value", "a filter"))});
    }
    for (const json& order : orders) {
        if (!order.is_object())
            throw FormatError("query: an order is not an object");
        const json& descending = member(order, "descending", "an order");
        if (!descending.is_boolean())
            throw FormatError("query: an order's \"descending\" must be a boolean");
        query.orders.push_back(
            FieldOrder{text(member(order, "field", "an order"), "an order's field"), descending.get<bool>()});
    }
    if (auto it = in.find("limit"); it != in.end() && !it->is_null()) {
        // Only JSON integers pass, so 1.5 is refused here.
        if (!it->is_number_integer())
            throw FormatError("query: the limit must be an integer");
        query.limit = it->get<std::int64_t>();
    }
    check(query);
    return query;
}

} // namespace tw::backend
