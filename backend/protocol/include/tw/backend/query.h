#pragma once

// The one kind of query the client runs: one collection, equality filters, an order and a limit.
// The app side builds it, the bridge receives it over the channel, and the native side turns it
// into the REST interface's structured query. Nothing here blocks or keeps state.

#include "tw/backend/value.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tw::backend {

// `field` equal to `value`. A field is a dotted path of field names ("payload.kind").
struct EqualityFilter {
    std::string field;
    Value value;

    friend bool operator==(const EqualityFilter&, const EqualityFilter&) = default;
};

struct FieldOrder {
    std::string field;
    bool descending = false;

    friend bool operator==(const FieldOrder&, const FieldOrder&) = default;
};

struct QuerySpec {
    // A top-level collection id, such as "events".
    std::string collection;
    std::vector<EqualityFilter> filters;
    std::vector<FieldOrder> orders;
    // The first `limit` results in the query's order; none for all of them.
    std::optional<std::int64_t> limit;

    friend bool operator==(const QuerySpec&, const QuerySpec&) = default;
};

// The REST interface's "structuredQuery" object. Raises tw::FormatError for a query that cannot
// be sent: no collection, a collection id with a "/", an empty field or a limit below 1.
nlohmann::json toStructuredQuery(const QuerySpec& query);

// The channel form, {"collection", "filters": [{"field", "value": <typed value>}], "orders": [{"field",
// "descending"}], "limit"}; decodeQuerySpec(encodeQuerySpec(q)) == q. Decoding raises
// tw::FormatError for anything else, and for a query toStructuredQuery would refuse.
nlohmann::json encodeQuerySpec(const QuerySpec& query);
QuerySpec decodeQuerySpec(const nlohmann::json& json);

// A field path as the REST interface writes it: each dotted segment that is not a plain identifier
// is quoted in backticks ("a-b" gives "`a-b`").
std::string restFieldPath(const std::string& field);

} // namespace tw::backend
