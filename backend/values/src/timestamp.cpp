/*
 * Converts Timestamps to and from RFC 3339 text within the store's range. Dates become day counts
 * since 1970-01-01 and back through a March-based civil calendar, and static_asserts tie the range
 * constants to that arithmetic. Rfc3339Reader walks the text once and throws FormatError, quoting
 * the whole text, on the first problem. fromRfc3339 reads every field before it checks their
 * ranges, then subtracts the offset and checks the instant. toRfc3339 always writes UTC with 'Z'.
 */
#include "tw/backend/timestamp.h"

#include "tw/errors.h"

#include <array>
#include <cstdio>

namespace tw::backend {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil algorithms).
constexpr std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March here, so January and February belong to the year before and the
    // leap day falls last.
    year -= month <= 2 ? 1 : 0;
    // Rounds toward negative infinity: year -1 gives era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Months March to February become 0 to 11, and the formula sums their lengths: April 1 gives
    // (153 * 1 + 2) / 5 = 31.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The constant shifts the count so that 1970-01-01 gives 0, as the first static_assert below
    // checks.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Inverse of daysFromCivil. It shifts the days to the same base, splits them into 400-year eras of
// 146097 days and recovers the year, month and day within the era.
constexpr CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days so that dividing by 365 gives the year of the era, 0 to 399.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    // Turns the March-based month back into 1 to 12; January and February then fall in the
    // following year, hence the +1 below.
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
// A change to either range constant that no longer matches the calendar fails to compile.
static_assert(daysFromCivil(1, 1, 1) * secondsPerDay == Timestamp::minSeconds);
static_assert(daysFromCivil(9999, 12, 31) * secondsPerDay + secondsPerDay - 1 == Timestamp::maxSeconds);

constexpr bool isLeapYear(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr unsigned daysInMonth(std::int64_t year, unsigned month) {
    constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12; fromRfc3339 checks this before it calls here.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads RFC 3339 text left to right; every failure names the text and what was wrong with it.
class Rfc3339Reader {
public:
    explicit Rfc3339Reader(std::string_view text) : text_(text) {}

    [[noreturn]] void fail(std::string_view problem) const {
        std::string detail = "timestamp \"";
        detail.append(text_).append("\" is not RFC 3339: ").append(problem);
        throw FormatError(std::move(detail));
    }

    bool atEnd() const { return pos_ == text_.size(); }
    // Past the end it gives '\0', which no digit or expected character matches, so reads never run
    // beyond the text.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }

    // Reads exactly count digits, failing on fewer. With at most 4 digits the value fits an
    // unsigned.
    unsigned digits(std::size_t count, std::string_view what) {
        unsigned value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = peek();
            if (c < '0' || c > '9') {
                fail(std::string(what) + " needs " + std::to_string(count) + " digits");
            }
            value = value * 10 + static_cast<unsigned>(c - '0');
            ++pos_;
        }
        return value;
    }

    void expect(char wanted, std::string_view where) {
        if (peek() != wanted) {
            fail(std::string("expected '") + wanted + "' " + std::string(where));
        }
        ++pos_;
    }

    bool accept(char wanted) {
        if (peek() != wanted) {
            return false;
        }
        ++pos_;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

Timestamp::Timestamp(std::int64_t seconds, std::int32_t nanos) : seconds_(seconds), nanos_(nanos) {
    if (seconds < minSeconds || seconds > maxSeconds) {
        throw FormatError("timestamp seconds " + std::to_string(seconds) +
                          " lie outside the years 0001 to 9999");
    }
    if (nanos < 0 || nanos > maxNanos) {
        throw FormatError("timestamp nanoseconds " + std::to_string(nanos) + " lie outside 0 to 999999999");
    }
}

std::string Timestamp::toRfc3339() const {
    // Floor division puts instants before 1970 on the previous day: seconds -1 give days -1 and
    // secondOfDay 86399.
    const std::int64_t days = (seconds_ >= 0 ? seconds_ : seconds_ - (secondsPerDay - 1)) / secondsPerDay;
    const auto secondOfDay = static_cast<unsigned>(seconds_ - days * secondsPerDay);
    const CivilDate date = civilFromDays(days);

    std::array<char, 40> buffer{};
    // The constructor keeps the year within 1 to 9999, so four digits always suffice and the cast
    // never sees a negative year.
    int length = std::snprintf(buffer.data(), buffer.size(), "%04u-%02u-%02uT%02u:%02u:%02u",
                               static_cast<unsigned>(date.year), date.month, date.day, secondOfDay / 3600,
                               secondOfDay / 60 % 60, secondOfDay % 60);
    // Writes the shortest fraction that keeps every nanosecond: 250000000 gives .250, 250000 gives
    // .000250, 1 gives .000000001.
    if (nanos_ % 1000000 == 0 && nanos_ != 0) {
        length += std::snprintf(buffer.data() + length, buffer.size() - length, ".%03d", nanos_ / 1000000);
    } else if (nanos_ % 1000 == 0 && nanos_ != 0) {
        length += std::snprintf(buffer.data() + length, buffer.size() - length, ".%06d", nanos_ / 1000);
    } else if (nanos_ != 0) {
        length += std::snprintf(buffer.data() + length, buffer.size() - length, ".%09d", nanos_);
    }
    std::string text(buffer.data(), static_cast<std::size_t>(length));
    text.push_back('Z');
    return text;
}

Timestamp Timestamp::fromRfc3339(std::string_view text) {
    Rfc3339Reader reader(text);
    const unsigned year = reader.digits(4, "the year");
    reader.expect('-', "after the year");
    const unsigned month = reader.digits(2, "the month");
    reader.expect('-', "after the month");
    const unsigned day = reader.digits(2, "the day");
    if (!reader.accept('T') && !reader.accept('t')) {
        reader.fail("expected 'T' after the date");
    }
    const unsigned hour = reader.digits(2, "the hour");
    reader.expect(':', "after the hour");
    const unsigned minute = reader.digits(2, "the minute");
    reader.expect(':', "after the minute");
    const unsigned second = reader.digits(2, "the second");

    std::int32_t nanos = 0;
    if (reader.accept('.')) {
        int count = 0;
        // Each pass takes one digit through digits(1, ...), so more than nine digits fail before
        // nanos could overflow.
        while (reader.peek() >= '0' && reader.peek() <= '9') {
            if (++count > 9) {
                reader.fail("more than 9 fractional digits");
            }
            nanos = nanos * 10 + static_cast<std::int32_t>(reader.digits(1, "the fraction"));
        }
        if (count == 0) {
            reader.fail("a fraction needs at least one digit");
        }
        // Scales the digits to nanoseconds: ".25" reads 25, then times 10^7 gives 250000000.
        for (int i = count; i < 9; ++i) {
            nanos *= 10;
        }
    }

    std::int64_t offsetSeconds = 0;
    if (!reader.accept('Z') && !reader.accept('z')) {
        const char sign = reader.peek();
        if (sign != '+' && sign != '-') {
            reader.fail("expected 'Z' or an offset such as +02:00");
        }
        // Takes the sign that was just checked.
        reader.accept(sign);
        const unsigned offsetHour = reader.digits(2, "the offset's hours");
        reader.expect(':', "inside the offset");
        const unsigned offsetMinute = reader.digits(2, "the offset's minutes");
        if (offsetHour > 23 || offsetMinute > 59) {
            reader.fail("the offset is out of range");
        }
        // "+02:00" gives 7200, so 14:30 local becomes 12:30 UTC below.
        offsetSeconds = static_cast<std::int64_t>(offsetHour) * 3600 + offsetMinute * 60;
        if (sign == '-') {
            offsetSeconds = -offsetSeconds;
        }
    }
    if (!reader.atEnd()) {
        reader.fail("unexpected text after the time");
    }

    // The ranges are checked only once the whole text has been read, and the month before the day,
    // because daysInMonth indexes its table by month.
    if (year == 0) {
        reader.fail("the year 0000 is out of range");
    }
    if (month < 1 || month > 12) {
        reader.fail("the month is out of range");
    }
    if (day < 1 || day > daysInMonth(year, month)) {
        reader.fail("the day does not exist in that month");
    }
    if (hour > 23 || minute > 59) {
        reader.fail("the time of day is out of range");
    }
    if (second > 59) {
        reader.fail("leap seconds are not supported");
    }

    // A local time minus its offset is the UTC instant.
    const std::int64_t seconds =
        daysFromCivil(year, month, day) * secondsPerDay + hour * 3600 + minute * 60 + second - offsetSeconds;
    // The offset can push valid fields outside the range: 0001-01-01T00:30:00+01:00 lies 30
    // minutes before minSeconds.
    if (seconds < minSeconds || seconds > maxSeconds) {
        reader.fail("the instant lies outside the years 0001 to 9999 UTC");
    }
    // The nanoseconds already lie within 0 to 999999999, since at most nine digits are read and
    // then scaled.
    return Timestamp(seconds, nanos);
}

} // namespace tw::backend
