/*
 * Tests the query conversions and the protocol's snapshot encoding: the exact REST form of a
 * query, backtick quoting of field paths, a lossless round trip of the channel form through JSON
 * text, the inputs decodeQuerySpec refuses, and a snapshot round trip that keeps typed values and
 * the fromCache flag.
 */
#include "tw/backend/protocol.h"
#include "tw/backend/query.h"
#include "tw/errors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tw::backend {
namespace {

using nlohmann::json;

// Brace order is collection, filters, orders, limit: one userId filter, timestamp descending
// (true), at most 500.
QuerySpec eventQuery() {
    return QuerySpec{"events", {{"userId", Value("u1")}}, {{"timestamp", true}}, 500};
}

TEST(QuerySpec, StructuredQueryIsTheRestForm) {
    EXPECT_EQ(toStructuredQuery(eventQuery()), json::parse(R"({
        "from": [{"collectionId": "events"}],
        "where": {"fieldFilter": {"field": {"fieldPath": "userId"}, "op": "EQUAL", "value": {"stringValue": "u1"}}},
        "orderBy": [{"field": {"fieldPath": "timestamp"}, "direction": "DESCENDING"}],
        "limit": 500})"));

    // Two filters must become an AND composite, `false` must give ASCENDING, and std::nullopt must
    // leave "limit" out entirely.
    QuerySpec two{"events", {{"a", Value(1)}, {"b", Value(true)}}, {{"t", false}}, std::nullopt};
    const json structured = toStructuredQuery(two);
    EXPECT_EQ(structured["where"]["compositeFilter"]["op"], "AND");
    EXPECT_EQ(structured["where"]["compositeFilter"]["filters"].size(), 2u);
    EXPECT_EQ(structured["orderBy"][0]["direction"], "ASCENDING");
    EXPECT_FALSE(structured.contains("limit"));
}

TEST(QuerySpec, FieldPathsQuoteWhatIsNotAnIdentifier) {
    EXPECT_EQ(restFieldPath("userId"), "userId");
    EXPECT_EQ(restFieldPath("payload.kind"), "payload.kind");
    EXPECT_EQ(restFieldPath("a-b.c"), "`a-b`.c");
    EXPECT_EQ(restFieldPath("9lives"), "`9lives`");
    // A backtick inside a quoted segment is escaped with a backslash, and the whole segment is
    // quoted.
    EXPECT_EQ(restFieldPath("we`ird"), "`we\\`ird`");
}

TEST(QuerySpec, ChannelFormRoundTrips) {
    for (const QuerySpec& query :
         {eventQuery(), QuerySpec{"c", {}, {}, std::nullopt},
          QuerySpec{"c", {{"m", Value(Map{{"k", Value(List{1, "x"})}})}}, {{"a", false}, {"b", true}}, 1}}) {
        // Passing through dump() and parse() tests the text form, not only the JSON object,
        // including a nested map and list value and a limit of 1.
        EXPECT_EQ(decodeQuerySpec(json::parse(encodeQuerySpec(query).dump())), query);
    }
}

TEST(QuerySpec, RefusesQueriesThatCannotBeSent) {
    // Each entry breaks one rule: not an object, empty collection, a path instead of a collection
    // id, empty filter field, filter without a value, non-boolean descending, limit 0, non-integer
    // limit, and missing filters.
    const char* refused[] = {
        R"([])",
        R"({"collection": "", "filters": [], "orders": []})",
        R"({"collection": "a/b/c", "filters": [], "orders": []})",
        R"({"collection": "c", "filters": [{"field": "", "value": {"nullValue": null}}], "orders": []})",
        R"({"collection": "c", "filters": [{"field": "f"}], "orders": []})",
        R"({"collection": "c", "filters": [], "orders": [{"field": "f", "descending": "yes"}]})",
        R"({"collection": "c", "filters": [], "orders": [], "limit": 0})",
        R"({"collection": "c", "filters": [], "orders": [], "limit": 1.5})",
        R"({"collection": "c", "orders": []})",
    };
    for (const char* text : refused)
        EXPECT_THROW(decodeQuerySpec(json::parse(text)), FormatError) << text;
}

TEST(Snapshot, RoundTripsWithTypedValues) {
    const std::vector<Document> documents = {
        Document{"e1", Map{{"title", Value("Hi")}, {"n", Value(7)}, {"t", Value(Timestamp(5, 6))}}},
        Document{"e2", Map{}},
    };
    const protocol::SnapshotData back =
        protocol::decodeSnapshot(json::parse(protocol::encodeSnapshot(documents, true).dump()));
    EXPECT_EQ(back.documents, documents);
    EXPECT_TRUE(back.fromCache);
    // A document without its id and a snapshot without fromCache are each expected to be refused.
    EXPECT_THROW(
        protocol::decodeSnapshot(json::parse(R"({"documents": [{"fields": {}}], "fromCache": false})")),
        FormatError);
    EXPECT_THROW(protocol::decodeSnapshot(json::parse(R"({"documents": []})")), FormatError);
}

} // namespace
} // namespace tw::backend
