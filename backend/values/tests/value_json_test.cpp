/*
 * Checks the JSON value form: decoding every kind, including lenient input forms; encoding to the
 * exact text the interface writes; a lossless round trip through text; and refusals whose messages
 * give the location and the reason. It also covers the nesting bound, how a document's id comes
 * from its name, and how query answers yield documents in order or fail on error elements and
 * malformed JSON.
 */
#include "tw/backend/value_json.h"
#include "tw/errors.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using namespace tw::backend;
using nlohmann::json;
using testing::HasSubstr;

// Parses and then decodes, so the cases can be written as JSON text.
Value decodeText(const char* text) {
    return decodeValue(json::parse(text));
}

using RefusalCase = std::pair<const char*, const char*>;

// Each text must raise a FormatError whose text contains the reason.
template <std::size_t N, typename Decode>
void expectRefused(const RefusalCase (&cases)[N], Decode decode) {
    // A case fails if decoding returns, or if the message lacks the reason. Exceptions other than
    // FormatError escape, and gtest reports them as failures.
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        try {
            decode(text);
            ADD_FAILURE() << "accepted";
        } catch (const tw::FormatError& error) {
            EXPECT_THAT(error.what(), HasSubstr(reason));
        }
    }
}

// Decoding as the REST interface writes values, and the lenient forms its own reader accepts.
TEST(ValueJson, DecodesEveryKind) {
    // Lenient forms are included: an integer as a JSON number, null as "NULL_VALUE", URL-safe
    // base64 without padding ("3q2-7w" equals "3q2+7w=="), and a geo point with no latitude, read
    // as 0. doubleValue 3 reads as the double 3.0. In the last case, "b" comes before "a", yet the
    // result equals a Map listing "a" first, because Map keeps its keys sorted.
    const std::pair<const char*, Value> cases[] = {
        {R"({"nullValue": null})", Value()},
        {R"({"nullValue": "NULL_VALUE"})", Value()},
        {R"({"booleanValue": true})", Value(true)},
        {R"({"booleanValue": false})", Value(false)},
        {R"({"integerValue": "42"})", Value(42)},
        {R"({"integerValue": "-9223372036854775808"})", Value(std::numeric_limits<std::int64_t>::min())},
        {R"({"integerValue": "9223372036854775807"})", Value(std::numeric_limits<std::int64_t>::max())},
        {R"({"integerValue": 17})", Value(17)},
        {R"({"doubleValue": 1.5})", Value(1.5)},
        {R"({"doubleValue": 3})", Value(3.0)},
        {R"({"doubleValue": -2.5e-300})", Value(-2.5e-300)},
        {R"({"doubleValue": "Infinity"})", Value(std::numeric_limits<double>::infinity())},
        {R"({"doubleValue": "-Infinity"})", Value(-std::numeric_limits<double>::infinity())},
        {R"({"stringValue": ""})", Value("")},
        {R"({"stringValue": "Grüße \u263A"})", Value("Grüße \u263A")},
        {R"({"timestampValue": "2024-05-01T14:30:00.25+02:00"})", Value(Timestamp(1714566600, 250000000))},
        {R"({"bytesValue": "3q2+7w=="})", Value(Bytes{{0xDE, 0xAD, 0xBE, 0xEF}})},
        {R"({"bytesValue": "3q2-7w"})", Value(Bytes{{0xDE, 0xAD, 0xBE, 0xEF}})},
        {R"({"bytesValue": ""})", Value(Bytes{})},
        {R"({"referenceValue": "projects/p/databases/(default)/documents/a/b"})",
         Value(Reference{"projects/p/databases/(default)/documents/a/b"})},
        {R"({"geoPointValue": {"latitude": 52.5, "longitude": -13.25}})", Value(GeoPoint{52.5, -13.25})},
        {R"({"geoPointValue": {"longitude": 7}})", Value(GeoPoint{0, 7})},
        {R"({"arrayValue": {}})", Value(List{})},
        {R"({"arrayValue": {"values": [{"integerValue": "1"}, {"stringValue": "a"}, {"nullValue": null}]}})",
         Value(List{1, "a", nullptr})},
        {R"({"mapValue": {}})", Value(Map{})},
        {R"({"mapValue": {"fields": {"b": {"booleanValue": true},
              "a": {"mapValue": {"fields": {"x": {"arrayValue": {"values": []}}}}}}}})",
         Value(Map{{"a", Map{{"x", List{}}}}, {"b", true}})},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decodeText(text), expected);
    }
    // NaN is checked on its own because Value equality never holds for NaN.
    const Value nan = decodeText(R"({"doubleValue": "NaN"})");
    ASSERT_NE(nan.getIf<double>(), nullptr);
    EXPECT_TRUE(std::isnan(*nan.getIf<double>()));
}

TEST(ValueJson, EncodesTheFormTheInterfaceWrites) {
    // Integers come out as strings, and doubles as numbers, with -2 printed as -2.0. An empty list
    // and an empty map still keep their "values" and "fields" members.
    const std::pair<Value, const char*> cases[] = {
        {Value(), R"({"nullValue":null})"},
        {Value(true), R"({"booleanValue":true})"},
        {Value(-42), R"({"integerValue":"-42"})"},
        {Value(0.5), R"({"doubleValue":0.5})"},
        {Value(std::nan("")), R"({"doubleValue":"NaN"})"},
        {Value(-std::numeric_limits<double>::infinity()), R"({"doubleValue":"-Infinity"})"},
        {Value("hi"), R"({"stringValue":"hi"})"},
        {Value(Timestamp(-1, 500000000)), R"({"timestampValue":"1969-12-31T23:59:59.500Z"})"},
        {Value(Bytes{{0xFF, 0x00}}), R"({"bytesValue":"/wA="})"},
        {Value(Reference{"projects/p/x/y"}), R"({"referenceValue":"projects/p/x/y"})"},
        {Value(GeoPoint{1.5, -2}), R"({"geoPointValue":{"latitude":1.5,"longitude":-2.0}})"},
        {Value(List{}), R"({"arrayValue":{"values":[]}})"},
        {Value(Map{}), R"({"mapValue":{"fields":{}}})"},
        {Value(Map{{"k", List{1}}}),
         R"({"mapValue":{"fields":{"k":{"arrayValue":{"values":[{"integerValue":"1"}]}}}}})"},
    };
    for (const auto& [value, text] : cases) {
        // dump() writes compact text with no spaces, so the whole string must match exactly.
        EXPECT_EQ(encodeValue(value).dump(), text);
    }
}

TEST(ValueJson, RoundTripThroughTextIsLossless) {
    // All 256 byte values, so every base64 symbol is exercised.
    Bytes everyByte;
    for (int i = 0; i < 256; ++i) {
        everyByte.data.push_back(static_cast<std::uint8_t>(i));
    }
    // Covers values that are easy to lose: both int64 limits, which a double cannot hold, the
    // smallest denormal and the largest double, the earliest timestamp plus 1 ns, and an empty
    // key.
    const Value original(Map{
        {"null", nullptr},
        {"bool", false},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"third", 1.0 / 3.0},
        {"tiny", std::numeric_limits<double>::denorm_min()},
        {"huge", std::numeric_limits<double>::max()},
        {"whole", 3.0},
        {"inf", std::numeric_limits<double>::infinity()},
        {"text", "line\nbreak \"quoted\" \u00E9"},
        {"ts", Timestamp(1714566600, 123456789)},
        {"early", Timestamp(Timestamp::minSeconds, 1)},
        {"bytes1", Bytes{{1}}},
        {"bytes2", Bytes{{1, 2}}},
        {"everyByte", everyByte},
        {"ref", Reference{"projects/p/databases/(default)/documents/events/e1"}},
        {"geo", GeoPoint{-33.865, 151.2094}},
        {"list", List{1, "two", List{}, Map{{"deep", List{Map{}}}}}},
        {"", "empty key"},
    });
    // This goes through text, not only JSON objects, so the printed doubles must read back
    // exactly.
    const Value decoded = decodeValue(json::parse(encodeValue(original).dump()));
    EXPECT_EQ(decoded, original);

    // NaN equals nothing, and -0.0 equals 0.0: check both by their bits.
    const Value special = decodeValue(json::parse(encodeValue(List{std::nan(""), -0.0}).dump()));
    const auto& list = *special.getIf<List>();
    EXPECT_TRUE(std::isnan(*list[0].getIf<double>()));
    EXPECT_TRUE(std::signbit(*list[1].getIf<double>()));
}

TEST(ValueJson, RefusesMalformedValuesWithWhereAndWhy) {
    // Some cases worth noting: "3q2+7w=" is refused for its padding. The same out-of-range integer
    // is refused for different reasons as a string and as a number. The last case shows the
    // location prefix "field a[1]".
    const RefusalCase cases[] = {
        {R"("text")", "a value must be an object such as {\"stringValue\": ...}, found string"},
        {R"({})", "exactly one member"},
        {R"({"stringValue": "a", "integerValue": "1"})", "exactly one member"},
        {R"({"textValue": "a"})", "unknown value kind \"textValue\""},
        {R"({"stringValue": 5})", "stringValue must be a string, found number"},
        {R"({"integerValue": "12x"})", "integerValue \"12x\" is not a signed 64-bit integer"},
        {R"({"integerValue": ""})", "is not a signed 64-bit integer"},
        {R"({"integerValue": " 1"})", "is not a signed 64-bit integer"},
        {R"({"integerValue": "9223372036854775808"})", "is not a signed 64-bit integer"},
        {R"({"integerValue": 9223372036854775808})", "does not fit a signed 64-bit integer"},
        {R"({"integerValue": 1.5})", "integerValue must be a string, found number"},
        {R"({"doubleValue": "1.5"})", "neither a number nor NaN"},
        {R"({"doubleValue": "nan"})", "neither a number nor NaN"},
        {R"({"booleanValue": "true"})", "booleanValue must be true or false, found string"},
        {R"({"nullValue": 0})", "nullValue must be null, found number"},
        {R"({"timestampValue": "2024-02-30T00:00:00Z"})", "does not exist in that month"},
        {R"({"timestampValue": 1714566600})", "timestampValue must be a string, found number"},
        {R"({"bytesValue": "3q2+7w="})", "bytesValue \"3q2+7w=\" is not base64"},
        {R"({"bytesValue": "A"})", "is not base64"},
        {R"({"bytesValue": "AB=="})", "is not base64"},
        {R"({"bytesValue": "A*=="})", "is not base64"},
        {R"({"referenceValue": null})", "referenceValue must be a string, found null"},
        {R"({"geoPointValue": [1, 2]})", "geoPointValue must be an object, found array"},
        {R"({"geoPointValue": {"latitude": "52"}})",
         "geoPointValue's latitude must be a number, found string"},
        {R"({"arrayValue": []})", "arrayValue must be an object, found array"},
        {R"({"arrayValue": {"values": {}}})", "arrayValue's values must be an array, found object"},
        {R"({"mapValue": {"fields": []}})", "fields must be an object, found array"},
        {R"({"mapValue": {"fields": {"a": {"arrayValue": {"values": [{"integerValue": "1"}, 7]}}}}})",
         "field a[1]: a value must be an object"},
    };
    expectRefused(cases, decodeText);
}

TEST(ValueJson, DeepNestingIsRefusedNotACrash) {
    std::string text;
    // 5000 levels is far beyond the 100-level bound, so decoding stops at the 100th level instead
    // of recursing through them all.
    constexpr int levels = 5000;
    for (int i = 0; i < levels; ++i) {
        text += R"({"arrayValue":{"values":[)";
    }
    text += R"({"nullValue":null})";
    for (int i = 0; i < levels; ++i) {
        text += "]}}";
    }
    // json::parse sits inside EXPECT_THROW too, so an exception of another type would fail the
    // test.
    EXPECT_THROW(decodeValue(json::parse(text)), tw::FormatError);
}

TEST(ValueJson, DocumentIdIsTheLastSegmentOfItsName) {
    // The id keeps its percent-encoding, and createTime and updateTime are ignored.
    const Document document = decodeDocument(json::parse(R"({
        "name": "projects/demo/databases/(default)/documents/events/Ev%201",
        "fields": {"title": {"stringValue": "Hi"}},
        "createTime": "2024-05-01T12:30:00.000001Z", "updateTime": "2024-05-01T12:30:00.000001Z"})"));
    EXPECT_EQ(document.id, "Ev%201");
    EXPECT_EQ(document.fields, (Map{{"title", "Hi"}}));

    // A name with no slash is the whole id, and missing fields decode as an empty Map.
    EXPECT_EQ(decodeDocument(json::parse(R"({"name": "bare"})")), (Document{"bare", {}}));

    const Document original{"e7", Map{{"n", 1}, {"when", Timestamp(5, 6)}}};
    // The name is the parent, a slash, and then the id.
    const json encoded = encodeDocument(original, "projects/p/databases/(default)/documents/events");
    EXPECT_EQ(encoded["name"], "projects/p/databases/(default)/documents/events/e7");
    EXPECT_EQ(decodeDocument(encoded), original);
    // Without a parent, the name is the bare id, which decodes back to the same id.
    EXPECT_EQ(decodeDocument(encodeDocument(original)), original);
}

TEST(ValueJson, RefusesMalformedDocuments) {
    // Once a name is known, messages are led by document "name", and by the field path inside it.
    // Before that, they carry no location.
    const RefusalCase cases[] = {
        {R"([])", "a document must be an object, found array"},
        {R"({"fields": {}})", "a document needs a \"name\" string"},
        {R"({"name": 7})", "a document needs a \"name\" string"},
        {R"({"name": "events/"})", "document \"events/\": the name has no id"},
        {R"({"name": "events/e1", "fields": "x"})", "document \"events/e1\": fields must be an object"},
        {R"({"name": "a/events/e1", "fields": {"payload": {"mapValue": {"fields": {"n": {"integerValue": "x"}}}}}})",
         "document \"a/events/e1\", field payload.n: integerValue \"x\""},
    };
    expectRefused(cases, [](const char* text) { decodeDocument(json::parse(text)); });
}

TEST(ValueJson, QueryAnswerYieldsItsDocumentsInOrder) {
    // The answer's order is kept, with b before a, and the element holding only readTime and done
    // adds no document.
    const auto documents = parseQueryResponse(R"([
        {"document": {"name": "p/documents/events/b", "fields": {"n": {"integerValue": "2"}}},
         "readTime": "2024-05-01T12:30:00.000001Z"},
        {"document": {"name": "p/documents/events/a"}, "readTime": "2024-05-01T12:30:00.000001Z"},
        {"readTime": "2024-05-01T12:30:00.000001Z", "done": true}])");
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0], (Document{"b", Map{{"n", 2}}}));
    EXPECT_EQ(documents[1], (Document{"a", {}}));

    // An empty array, and an answer with only metadata elements, both give an empty result.
    EXPECT_TRUE(parseQueryResponse(R"([{"readTime": "2024-05-01T12:30:00Z"}])").empty());
    EXPECT_TRUE(parseQueryResponse("[]").empty());
}

TEST(ValueJson, RefusesMalformedQueryAnswers) {
    const RefusalCase cases[] = {
        {"", "the query answer is not JSON: parse error"},
        {R"([{"document": )", "the query answer is not JSON"},
        {R"({"readTime": "x"})", "a query answer must be an array, found object"},
        {R"([1])", "query answer element 0: an element must be an object, found number"},
        {R"([{"document": {"name": "e/a"}}, {"document": {"name": 3}}])", "a document needs a \"name\""},
        {R"({"error": {"code": 403, "message": "Missing or insufficient permissions.", "status": "PERMISSION_DENIED"}})",
         "carries an error: PERMISSION_DENIED (403): Missing or insufficient permissions."},
        {R"([{"document": {"name": "e/a"}}, {"error": {"code": 503, "status": "UNAVAILABLE"}}])",
         "query answer element 1: the query answer carries an error: UNAVAILABLE (503)"},
    };
    expectRefused(cases, parseQueryResponse);
}

} // namespace
