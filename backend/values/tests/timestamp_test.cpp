/*
 * Checks Timestamp's RFC 3339 reading and writing: accepted texts with the seconds and nanoseconds
 * they yield, refused texts with the reason given, the written form, and a round trip across the
 * whole supported range. It also checks that the constructor refuses seconds or nanoseconds
 * outside their range, and that ordering puts seconds first.
 */
#include "tw/backend/timestamp.h"
#include "tw/errors.h"

#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using tw::backend::Timestamp;

// One accepted text, with the UTC seconds and nanoseconds it must produce.
struct ParseCase {
    const char* text;
    std::int64_t seconds;
    std::int32_t nanos;
};

TEST(Timestamp, ParsesRfc3339) {
    // The offset is subtracted to reach UTC: 14:30+02:00 and 07:00:00.5-05:30 both land on 12:30
    // UTC. A fraction is padded to 9 digits, so ".1" gives 100000000 ns. Before 1970, seconds
    // round down while nanos stay non-negative, so 1969-12-31T23:59:59.5Z is -1 s plus 500000000
    // ns. minSeconds and maxSeconds are the first and last instants of years 0001 and 9999.
    const ParseCase cases[] = {
        {"1970-01-01T00:00:00Z", 0, 0},
        {"2024-05-01T12:30:00Z", 1714566600, 0},
        {"2024-05-01T12:30:00.250Z", 1714566600, 250000000},
        {"2024-05-01T12:30:00.1Z", 1714566600, 100000000},
        {"2024-05-01T12:30:00.123456Z", 1714566600, 123456000},
        {"2024-05-01T12:30:00.123456789Z", 1714566600, 123456789},
        {"2024-05-01T12:30:00.000000001Z", 1714566600, 1},
        {"2024-05-01T14:30:00+02:00", 1714566600, 0},
        {"2024-05-01T07:00:00.5-05:30", 1714566600, 500000000},
        {"2024-05-01T12:30:00-00:00", 1714566600, 0},
        {"2024-05-02T00:30:00+12:00", 1714566600, 0},
        {"2024-05-01t12:30:00z", 1714566600, 0},
        {"2000-02-29T00:00:00Z", 951782400, 0},
        {"1969-12-31T23:59:59.5Z", -1, 500000000},
        {"1969-12-31T23:59:59.999999999Z", -1, 999999999},
        {"1900-01-01T00:00:00Z", -2208988800, 0},
        {"1600-03-01T00:00:00Z", -11670912000, 0},
        {"0001-01-01T00:00:00Z", Timestamp::minSeconds, 0},
        {"0001-01-01T01:00:00+01:00", Timestamp::minSeconds, 0},
        {"9999-12-31T23:59:59.999999999Z", Timestamp::maxSeconds, 999999999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Timestamp parsed = Timestamp::fromRfc3339(c.text);
        EXPECT_EQ(parsed.seconds(), c.seconds);
        EXPECT_EQ(parsed.nanos(), c.nanos);
    }
}

TEST(Timestamp, RefusesMalformedTextWithAClearReason) {
    // The last two texts are well formed but fall outside years 0001 to 9999 once their offset is
    // applied.
    const std::pair<const char*, const char*> cases[] = {
        {"", "the year needs 4 digits"},
        {"2024-05-01", "expected 'T' after the date"},
        {"2024-05-01 12:30:00Z", "expected 'T' after the date"},
        {"24-05-01T12:30:00Z", "the year needs 4 digits"},
        {"2024-5-01T12:30:00Z", "the month needs 2 digits"},
        {"2024-05-01T12:30:00", "expected 'Z' or an offset"},
        {"2024-05-01T12:30Z", "expected ':' after the minute"},
        {"2024-05-01T12:30:00.Z", "at least one digit"},
        {"2024-05-01T12:30:00.1234567891Z", "more than 9 fractional digits"},
        {"2024-05-01T12:30:00+0200", "expected ':' inside the offset"},
        {"2024-05-01T12:30:00+2:00", "the offset's hours needs 2 digits"},
        {"2024-05-01T12:30:00+24:00", "the offset is out of range"},
        {"2024-05-01T12:30:00Z ", "unexpected text after the time"},
        {"2024-05-01T12:30:00ZZ", "unexpected text after the time"},
        {"0000-01-01T00:00:00Z", "the year 0000"},
        {"2024-13-01T00:00:00Z", "the month is out of range"},
        {"2024-00-01T00:00:00Z", "the month is out of range"},
        {"2023-02-29T00:00:00Z", "does not exist"},
        {"1900-02-29T00:00:00Z", "does not exist"},
        {"2024-04-31T00:00:00Z", "does not exist"},
        {"2024-05-00T00:00:00Z", "does not exist"},
        {"2024-05-01T24:00:00Z", "the time of day is out of range"},
        {"2024-05-01T12:60:00Z", "the time of day is out of range"},
        {"2016-12-31T23:59:60Z", "leap seconds"},
        {"0001-01-01T00:30:00+01:00", "outside the years 0001 to 9999"},
        {"9999-12-31T23:59:59-00:01", "outside the years 0001 to 9999"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        try {
            Timestamp::fromRfc3339(text);
            ADD_FAILURE() << "accepted";
        } catch (const tw::FormatError& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(reason));
            // The refused text must appear in quotes, so the message shows what was refused.
            EXPECT_THAT(error.what(), testing::HasSubstr(std::string("\"") + text + "\""));
        }
    }
}

TEST(Timestamp, WritesUtcWithTheShortestExactFraction) {
    // The output is always UTC with Z. A fraction uses 3, 6 or 9 digits, the fewest that hold the
    // value exactly: 250000000 gives ".250", 123456000 gives ".123456", and 1 gives ".000000001".
    // Whole seconds have no fraction.
    const std::pair<Timestamp, const char*> cases[] = {
        {Timestamp(), "1970-01-01T00:00:00Z"},
        {Timestamp(1714566600, 250000000), "2024-05-01T12:30:00.250Z"},
        {Timestamp(1714566600, 123456000), "2024-05-01T12:30:00.123456Z"},
        {Timestamp(1714566600, 1), "2024-05-01T12:30:00.000000001Z"},
        {Timestamp(-1, 500000000), "1969-12-31T23:59:59.500Z"},
        {Timestamp(-86400, 0), "1969-12-31T00:00:00Z"},
        {Timestamp(Timestamp::minSeconds, 0), "0001-01-01T00:00:00Z"},
        {Timestamp(Timestamp::maxSeconds, 999999999), "9999-12-31T23:59:59.999999999Z"},
    };
    for (const auto& [timestamp, text] : cases) {
        EXPECT_EQ(timestamp.toRfc3339(), text);
    }
}

TEST(Timestamp, TextRoundTripsAcrossTheWholeRange) {
    // A fixed pseudo-random walk over the range: every day boundary rule and era gets exercised.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    // Counts every second in the range; the +1 is there because both ends are valid.
    const auto span = static_cast<std::uint64_t>(Timestamp::maxSeconds - Timestamp::minSeconds + 1);
    for (int i = 0; i < 20000; ++i) {
        // One 64-bit linear congruential step, which wraps modulo 2^64.
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Dropping the low bits before the modulo, then offsetting from minSeconds, keeps every
        // draw inside the range.
        const auto seconds = Timestamp::minSeconds + static_cast<std::int64_t>((state >> 11) % span);
        const auto nanos = static_cast<std::int32_t>((state >> 3) % 1000000000u);
        // Every fourth case has zero nanoseconds, to cover output with no fraction.
        const Timestamp original(seconds, i % 4 == 0 ? 0 : nanos);
        // ASSERT stops at the first mismatch, and the written text is streamed with it.
        ASSERT_EQ(Timestamp::fromRfc3339(original.toRfc3339()), original) << original.toRfc3339();
    }
}

TEST(Timestamp, ConstructorRefusesValuesOutsideTheRange) {
    // One step past each end, for both seconds and nanoseconds, must throw.
    EXPECT_THROW(Timestamp(Timestamp::minSeconds - 1, 0), tw::FormatError);
    EXPECT_THROW(Timestamp(Timestamp::maxSeconds + 1, 0), tw::FormatError);
    EXPECT_THROW(Timestamp(0, -1), tw::FormatError);
    EXPECT_THROW(Timestamp(0, 1000000000), tw::FormatError);
    // Seconds compare first, so -1 s plus 999999999 ns still comes before zero.
    EXPECT_LT(Timestamp(-1, 999999999), Timestamp(0, 0));
}

} // namespace
