/*
 * Checks how HookEvent::fromFirestore turns a stored document into an event. A table of readable
 * documents pins down the defaults and the timestamp conversion, and a second test covers a
 * missing or null timestamp. A table of bad documents pins down which field's type error is raised
 * and its exact text. A last test runs a REST query answer through parseQueryResponse into an
 * event.
 */
#include "models/hook_event.h"
#include "tw/backend/value_json.h"
#include "tw/errors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

using namespace std::chrono;
using tidewink::HookEvent;
using tw::backend::Bytes;
using tw::backend::Document;
using tw::backend::GeoPoint;
using tw::backend::List;
using tw::backend::Map;
using tw::backend::Timestamp;
using tw::backend::Value;

// 250,000,000 nanoseconds are 250,000 microseconds, so this reads as 1714566600250000 µs in the
// cases below.
const Timestamp may1st(1714566600, 250000000); // 2024-05-01T12:30:00.25Z

// Expected times, as time points counted in microseconds since the epoch.
HookEvent::TimePoint at(std::int64_t micros) {
    return HookEvent::TimePoint(microseconds(micros));
}

// One readable document: its fields, and the type, title, body and microsecond time expected from
// them.
struct GoodCase {
    const char* name;
    Map fields;
    const char* type;
    const char* title;
    const char* body;
    std::int64_t micros;
};

TEST(HookEvent, FromFirestoreReadsTheFieldsWithTheirDefaults) {
    // A missing or null type reads "feed", and a missing or null title or body reads "". An empty
    // string stays empty, and any other type is kept as written. Nanoseconds round down:
    // Timestamp(1, 999999999) is 1999999 µs, Timestamp(-1, 999999999) is -0.001 µs and becomes -1,
    // and Timestamp(-2, 500999999) is -1499000.001 µs and becomes -1499001.
    const GoodCase cases[] = {
        {"only userId and timestamp",
         {{"userId", "u1"}, {"timestamp", may1st}},
         "feed",
         "",
         "",
         1714566600250000},
        {"all fields",
         {{"userId", "u1"},
          {"type", "push"},
          {"title", "Deploy done"},
          {"body", "main is green"},
          {"timestamp", may1st},
          {"webhookId", "wh_1"},
          {"payload", Map{{"build", 1234}, {"tags", List{"a", "b"}}}}},
         "push",
         "Deploy done",
         "main is green",
         1714566600250000},
        {"empty texts stay empty",
         {{"type", ""}, {"title", ""}, {"body", ""}, {"timestamp", may1st}},
         "",
         "",
         "",
         1714566600250000},
        {"null texts take defaults",
         {{"type", nullptr}, {"title", nullptr}, {"body", nullptr}, {"timestamp", may1st}},
         "feed",
         "",
         "",
         1714566600250000},
        {"other types are kept",
         {{"type", "Widget "}, {"timestamp", may1st}},
         "Widget ",
         "",
         "",
         1714566600250000},
        {"nanoseconds are truncated", {{"timestamp", Timestamp(1, 999999999)}}, "feed", "", "", 1999999},
        {"before 1970", {{"timestamp", Timestamp(-1, 999999999)}}, "feed", "", "", -1},
        {"before 1970, truncated the same way",
         {{"timestamp", Timestamp(-2, 500999999)}},
         "feed",
         "",
         "",
         -1499001},
        {"null webhookId and payload pass",
         {{"timestamp", may1st}, {"webhookId", nullptr}, {"payload", nullptr}},
         "feed",
         "",
         "",
         1714566600250000},
        {"a payload map of any values passes",
         {{"timestamp", may1st},
          {"payload",
           Map{{"n", nullptr}, {"b", Bytes{{1}}}, {"g", GeoPoint{1, 2}}, {"m", Map{{"x", List{}}}}}}},
         "feed",
         "",
         "",
         1714566600250000},
        {"unknown fields are ignored whatever they hold",
         {{"timestamp", may1st}, {"priority", List{1}}, {"Type", 5}, {"extra", Map{}}},
         "feed",
         "",
         "",
         1714566600250000},
    };
    // SCOPED_TRACE adds the case name to every failure inside this iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The id comes from the Document itself, not from any field.
        const HookEvent event = HookEvent::fromFirestore(Document{"ev-1", c.fields});
        EXPECT_EQ(event.id(), "ev-1");
        EXPECT_EQ(event.type(), c.type);
        EXPECT_EQ(event.title(), c.title);
        EXPECT_EQ(event.body(), c.body);
        EXPECT_EQ(event.timestamp(), at(c.micros));
    }
}

// Covers a field holding a default Value and a document with no timestamp at all.
TEST(HookEvent, NullOrAbsentTimestampIsTheTimeOfConversion) {
    for (const std::optional<Value>& timestamp : {std::optional<Value>(Value()), std::optional<Value>()}) {
        Map fields{{"title", "t"}};
        if (timestamp) {
            fields.set("timestamp", *timestamp);
        }
        // Both bounds are floored to microseconds like the event's time point, so a conversion
        // inside the window cannot fall outside it by a fraction of a microsecond.
        const auto before = floor<microseconds>(system_clock::now());
        const HookEvent event = HookEvent::fromFirestore(Document{"e", fields});
        const auto after = floor<microseconds>(system_clock::now());
        EXPECT_LE(before, event.timestamp());
        EXPECT_LE(event.timestamp(), after);
    }
}

struct BadCase {
    const char* name;
    Map fields;
    const char* text;
};

// Fields are checked in the order type, title, body, timestamp, webhookId, payload, and the first
// wrong one ends the conversion. The last four cases each hold two wrong fields and expect only
// the earlier one's message. Each message names the field, the type wanted and the type found.
TEST(HookEvent, AWrongTypeRaisesTheFirstFieldsTypeError) {
    const BadCase cases[] = {
        {"type",
         {{"type", 3}, {"timestamp", may1st}},
         "Type error: expected a text for \"type\", found an integer"},
        {"title",
         {{"title", 1.5}, {"timestamp", may1st}},
         "Type error: expected a text for \"title\", found a double"},
        {"body",
         {{"body", List{"x"}}, {"timestamp", may1st}},
         "Type error: expected a text for \"body\", found a list"},
        {"timestamp as text",
         {{"timestamp", "2024-05-01T12:30:00Z"}},
         "Type error: expected a timestamp for \"timestamp\", found a text"},
        {"timestamp as integer",
         {{"timestamp", 1714566600}},
         "Type error: expected a timestamp for \"timestamp\", found an integer"},
        {"webhookId",
         {{"timestamp", may1st}, {"webhookId", 42}},
         "Type error: expected a text for \"webhookId\", found an integer"},
        {"payload list",
         {{"timestamp", may1st}, {"payload", List{}}},
         "Type error: expected a map for \"payload\", found a list"},
        {"payload text",
         {{"timestamp", may1st}, {"payload", "{}"}},
         "Type error: expected a map for \"payload\", found a text"},
        {"type before title",
         {{"type", true}, {"title", 7}, {"timestamp", may1st}},
         "Type error: expected a text for \"type\", found a boolean"},
        {"body before timestamp and payload",
         {{"body", 1}, {"timestamp", "x"}, {"payload", 1}},
         "Type error: expected a text for \"body\", found an integer"},
        {"timestamp before webhookId",
         {{"timestamp", true}, {"webhookId", 1}},
         "Type error: expected a timestamp for \"timestamp\", found a boolean"},
        {"webhookId before payload",
         {{"timestamp", may1st}, {"webhookId", 1}, {"payload", 1}},
         "Type error: expected a text for \"webhookId\", found an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An exception other than tw::TypeError leaves the loop uncaught, and gtest reports that
        // as a failure of the whole test.
        try {
            HookEvent::fromFirestore(Document{"e", c.fields});
            ADD_FAILURE() << "no type error";
        } catch (const tw::TypeError& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

// The whole road of one event as the live query takes it: the REST answer's text to the record.
TEST(HookEvent, FromARunQueryAnswer) {
    // The id is the last segment of the document name. The time comes from the timestamp field,
    // not createTime, which would end in 251 µs: the +02:00 offset makes 14:30 equal 12:30 UTC,
    // and .000250999 rounds down to 250 µs. With no body field, body reads "".
    const auto documents = tw::backend::parseQueryResponse(R"([{
        "document": {
            "name": "projects/tidewinkcloud/databases/(default)/documents/events/Xy12",
            "fields": {
                "userId": {"stringValue": "u1"},
                "type": {"stringValue": "widget"},
                "title": {"stringValue": "Akku schwach"},
                "timestamp": {"timestampValue": "2024-05-01T14:30:00.000250999+02:00"},
                "payload": {"mapValue": {}}
            },
            "createTime": "2024-05-01T12:30:00.000251Z", "updateTime": "2024-05-01T12:30:00.000251Z"
        },
        "readTime": "2024-05-01T12:31:00Z"}])");
    ASSERT_EQ(documents.size(), 1u);
    const HookEvent event = HookEvent::fromFirestore(documents[0]);
    EXPECT_EQ(event.id(), "Xy12");
    EXPECT_EQ(event.type(), "widget");
    EXPECT_EQ(event.title(), "Akku schwach");
    EXPECT_EQ(event.body(), "");
    EXPECT_EQ(event.timestamp(), at(1714566600000250));
}

} // namespace
