/*
 * Unit tests that need no running backend: timestamp formatting and parsing, plain JSON turned
 * into typed values, host:port parsing, and the masking of codes for logs.
 */
#include "pairing_service.h"
#include "tw/localbackend/firestore_value.h"
#include "tw/localbackend/host_port.h"

#include <gtest/gtest.h>

namespace tw::localbackend {
namespace {

using firestore::Timestamp;

// Each case must format to its text and parse back to the same Timestamp. The cases cover trimmed
// fractions, negative seconds and the year 9999.
TEST(TimestampTest, FormatsAndParsesRfc3339) {
    struct Case {
        Timestamp t;
        const char* text;
    } cases[] = {
        {{0, 0}, "1970-01-01T00:00:00Z"},
        {{1, 999'999'999}, "1970-01-01T00:00:01.999999999Z"},
        {{1, 500'000'000}, "1970-01-01T00:00:01.500Z"},
        {{1, 123'000}, "1970-01-01T00:00:01.000123Z"},
        {{-1, 0}, "1969-12-31T23:59:59Z"},
        {{-86401, 250'000'000}, "1969-12-30T23:59:59.250Z"},
        {{1'709'294'400, 0}, "2024-03-01T12:00:00Z"},
        {{253'402'300'799, 0}, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firestore::formatTimestamp(c.t), c.text);
        EXPECT_EQ(firestore::parseTimestamp(c.text), c.t) << c.text;
    }
}

// Offsets convert to UTC: 14:00+02:00 and 11:30-00:30 both land on 2024-03-01T12:00:00Z, and
// lowercase t and z are accepted.
TEST(TimestampTest, ParsesOffsetsAndShortFractions) {
    EXPECT_EQ(firestore::parseTimestamp("2024-03-01T14:00:00+02:00"), (Timestamp{1'709'294'400, 0}));
    EXPECT_EQ(firestore::parseTimestamp("2024-03-01T11:30:00.5-00:30"),
              (Timestamp{1'709'294'400, 500'000'000}));
    EXPECT_EQ(firestore::parseTimestamp("1970-01-01t00:00:00.000001z"), (Timestamp{0, 1000}));
}

TEST(TimestampTest, RefusesWhatIsNotATimestamp) {
    // Each text breaks a different rule: empty, date only, no zone, Feb 30, hour 24, empty
    // fraction, ten fraction digits, trailing text, a one-digit offset hour, a letter in the year.
    for (const char* text :
         {"", "2024-03-01", "2024-03-01T12:00:00", "2024-02-30T00:00:00Z", "2024-03-01T24:00:00Z",
          "2024-03-01T12:00:00.Z", "2024-03-01T12:00:00.1234567890Z", "2024-03-01T12:00:00Zjunk",
          "2024-03-01T12:00:00+2:00", "20x4-03-01T12:00:00Z"})
        EXPECT_THROW(firestore::parseTimestamp(text), std::invalid_argument) << text;
}

// One nanosecond before the epoch must become seconds -1 with 999,999,999 nanos and convert back
// unchanged.
TEST(TimestampTest, TimePointsKeepNanosecondsAndNegativeTimes) {
    const auto t = std::chrono::system_clock::time_point(std::chrono::nanoseconds(-1));
    EXPECT_EQ(Timestamp::fromTimePoint(t), (Timestamp{-1, 999'999'999}));
    EXPECT_EQ(Timestamp::fromTimePoint(t).toTimePoint(), t);
}

TEST(FirestoreValueTest, PlainJsonBecomesTypedValues) {
    const auto plain = nlohmann::json::parse(R"({"a": [1, -2, 2.5, "x", true, null], "m": {}})");
    EXPECT_EQ(firestore::fromJson(plain), nlohmann::json::parse(R"({"mapValue": {"fields": {
        "a": {"arrayValue": {"values": [{"integerValue": "1"}, {"integerValue": "-2"}, {"doubleValue": 2.5},
              {"stringValue": "x"}, {"booleanValue": true}, {"nullValue": null}]}},
        "m": {"mapValue": {"fields": {}}}}}})"));
    // The largest unsigned 64-bit value lies beyond the store's signed range and must throw.
    EXPECT_THROW(firestore::fromJson(nlohmann::json(18446744073709551615ull)), std::invalid_argument);
}

TEST(HostPortTest, ParsesHostAndPort) {
    EXPECT_EQ(HostPort::parse("127.0.0.1:9099").host, "127.0.0.1");
    EXPECT_EQ(HostPort::parse("127.0.0.1:9099").port, 9099);
    EXPECT_EQ(HostPort::parse("[::1]:8080").host, "::1");
    EXPECT_EQ(HostPort::parse("[::1]:8080").str(), "[::1]:8080");
    // Refused in order: empty text, no colon, no host, empty port, port 0, port above 65535, and
    // text after the port.
    for (const char* bad : {"", "localhost", ":80", "host:", "host:0", "host:65536", "host:80x"})
        EXPECT_THROW(HostPort::parse(bad), std::invalid_argument) << bad;
}

// By these expectations a six-digit code keeps its first two digits and stars the rest, while
// other text shows only its length.
TEST(MaskedCodeTest, ShowsNoMoreThanTwoDigits) {
    EXPECT_EQ(maskedCode("123456"), "12****");
    EXPECT_EQ(maskedCode("secret-token"), "(12 characters)");
}

} // namespace
} // namespace tw::localbackend
