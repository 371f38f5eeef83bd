/*
 * Converts between the Firestore REST value format and C++ types. Timestamp holds seconds since
 * the Unix epoch plus 0 to 999,999,999 nanoseconds, written and read as RFC 3339 text in UTC.
 * Typed value objects are built from plain JSON or text and read back from a document's fields,
 * with nullopt for a missing or mistyped field. The parser checks fixed positions and ranges and
 * throws invalid_argument, which timestampField turns into nullopt.
 */
#include "tw/localbackend/firestore_value.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace tw::localbackend::firestore {

namespace {

using namespace std::chrono;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Reads exactly count characters at pos as a number. The whole span must be consumed, so "2x"
// fails instead of yielding 2.
std::int64_t digits(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos + count > text.size())
        throw std::invalid_argument("timestamp too short");
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + pos + count, value);
    if (ec != std::errc() || end != text.data() + pos + count)
        throw std::invalid_argument("not a digit in the timestamp");
    return value;
}

// Lowercase t is accepted wherever T is expected; every other separator must match exactly.
void expect(std::string_view text, std::size_t pos, char c) {
    if (pos >= text.size() || (text[pos] != c && !(c == 'T' && text[pos] == 't')))
        throw std::invalid_argument(std::string("expected '") + c + "' in the timestamp");
}

} // namespace

// Splits with floor semantics so nanos stays within 0..999,999,999. For example, -1 ns gives
// seconds -1 and nanos 999,999,999, not 0 and -1.
Timestamp Timestamp::fromTimePoint(system_clock::time_point t) {
    const auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count();
    std::int64_t seconds = ns / kNanosPerSecond;
    std::int64_t nanos = ns % kNanosPerSecond;
    if (nanos < 0) {
        --seconds;
        nanos += kNanosPerSecond;
    }
    return Timestamp{seconds, static_cast<std::int32_t>(nanos)};
}

// Converting to system_clock's duration truncates if that clock is coarser than nanoseconds.
system_clock::time_point Timestamp::toTimePoint() const {
    return system_clock::time_point(
        duration_cast<system_clock::duration>(std::chrono::seconds(seconds) + nanoseconds(nanos)));
}

// Splits the seconds into a whole day and the time within it. Flooring to days keeps negative
// seconds right: -1 becomes 1969-12-31 and 23:59:59.
std::string formatTimestamp(Timestamp t) {
    const sys_seconds whole{std::chrono::seconds(t.seconds)};
    const auto day = floor<days>(whole);
    const year_month_day ymd{day};
    const hh_mm_ss time{whole - day};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    std::string text = buffer;
    // A zero fraction is left out altogether, so whole seconds print as ...:00Z.
    if (t.nanos != 0) {
        // The format always gives nine digits. For example, 500,000,000 becomes .500000000 and is
        // trimmed to .500, while 123,000 becomes .000123000 and then .000123.
        std::snprintf(buffer, sizeof buffer, ".%09d", static_cast<int>(t.nanos));
        std::string fraction = buffer;
        // Trim to 3 or 6 digits when the rest are zeros, as the store writes them.
        while (fraction.size() > 4 && fraction.compare(fraction.size() - 3, 3, "000") == 0)
            fraction.resize(fraction.size() - 3);
        text += fraction;
    }
    return text + "Z";
}

// Accepts only YYYY-MM-DDTHH:MM:SS at fixed positions, then an optional fraction of 1 to 9 digits,
// then Z or ±HH:MM, with nothing after it.
Timestamp parseTimestamp(std::string_view text) {
    const std::int64_t y = digits(text, 0, 4);
    expect(text, 4, '-');
    const std::int64_t mo = digits(text, 5, 2);
    expect(text, 7, '-');
    const std::int64_t d = digits(text, 8, 2);
    expect(text, 10, 'T');
    const std::int64_t h = digits(text, 11, 2);
    expect(text, 13, ':');
    const std::int64_t mi = digits(text, 14, 2);
    expect(text, 16, ':');
    const std::int64_t s = digits(text, 17, 2);
    std::size_t pos = 19;
    std::int64_t nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t start = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        const std::size_t count = pos - start;
        if (count == 0 || count > 9)
            throw std::invalid_argument("a timestamp's fraction has 1 to 9 digits");
        nanos = digits(text, start, count);
        // Scales the fraction to nanoseconds by its length: .5 becomes 500,000,000 and .000001
        // becomes 1,000.
        for (std::size_t i = count; i < 9; ++i)
            nanos *= 10;
    }
    std::int64_t offsetSeconds = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        const std::int64_t oh = digits(text, pos + 1, 2);
        expect(text, pos + 3, ':');
        const std::int64_t om = digits(text, pos + 4, 2);
        if (oh > 23 || om > 59)
            throw std::invalid_argument("bad offset in the timestamp");
        // The offset is local time minus UTC, so it is subtracted below. For example,
        // 14:00:00+02:00 ends up as 12:00:00 UTC.
        offsetSeconds = sign * (oh * 3600 + om * 60);
        pos += 6;
    } else {
        throw std::invalid_argument("a timestamp ends with Z or an offset");
    }
    if (pos != text.size())
        throw std::invalid_argument("trailing text after the timestamp");

    const year_month_day ymd{year(static_cast<int>(y)), month(static_cast<unsigned>(mo)),
                             day(static_cast<unsigned>(d))};
    // Calendar checks come after the syntax checks. ymd.ok() rejects Feb 30, hour 24 is refused,
    // and second 60 is let through.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60)
        throw std::invalid_argument("no such date or time: " + std::string(text));
    // sys_days gives whole days since 1970-01-01, negative before that date. The time of day is
    // then added in seconds and the offset subtracted.
    const std::int64_t seconds =
        sys_days(ymd).time_since_epoch().count() * 86400 + h * 3600 + mi * 60 + s - offsetSeconds;
    return Timestamp{seconds, static_cast<std::int32_t>(nanos)};
}

nlohmann::json stringValue(std::string_view text) {
    return {{"stringValue", std::string(text)}};
}

nlohmann::json timestampValue(Timestamp t) {
    return {{"timestampValue", formatTimestamp(t)}};
}

nlohmann::json nullValue() {
    return {{"nullValue", nullptr}};
}

// Maps plain JSON to typed values recursively. Integers become decimal strings, as the REST format
// carries 64-bit integers. Unsigned values above INT64_MAX are refused rather than wrapped.
nlohmann::json fromJson(const nlohmann::json& plain) {
    switch (plain.type()) {
    case nlohmann::json::value_t::null:
        return nullValue();
    case nlohmann::json::value_t::boolean:
        return {{"booleanValue", plain.get<bool>()}};
    case nlohmann::json::value_t::number_integer:
        return {{"integerValue", std::to_string(plain.get<std::int64_t>())}};
    case nlohmann::json::value_t::number_unsigned:
        if (plain.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            throw std::invalid_argument("integer out of the store's 64-bit range: " + plain.dump());
        return {{"integerValue", std::to_string(plain.get<std::uint64_t>())}};
    case nlohmann::json::value_t::number_float:
        return {{"doubleValue", plain.get<double>()}};
    case nlohmann::json::value_t::string:
        return stringValue(plain.get<std::string>());
    case nlohmann::json::value_t::array: {
        nlohmann::json values = nlohmann::json::array();
        for (const auto& element : plain)
            values.push_back(fromJson(element));
        return {{"arrayValue", {{"values", values}}}};
    }
    case nlohmann::json::value_t::object: {
        nlohmann::json fields = nlohmann::json::object();
        for (const auto& [key, element] : plain.items())
            fields[key] = fromJson(element);
        return {{"mapValue", {{"fields", fields}}}};
    }
    // Reached by JSON types with no counterpart here, such as a discarded or binary value.
    default:
        throw std::invalid_argument("no document value for " + plain.dump());
    }
}

// nullopt covers a missing field and a field of another type alike.
std::optional<std::string> textField(const nlohmann::json& fields, const std::string& name) {
    if (!fields.is_object() || !fields.contains(name))
        return std::nullopt;
    const auto& value = fields[name];
    if (!value.is_object() || !value.contains("stringValue") || !value["stringValue"].is_string())
        return std::nullopt;
    return value["stringValue"].get<std::string>();
}

std::optional<Timestamp> timestampField(const nlohmann::json& fields, const std::string& name) {
    if (!fields.is_object() || !fields.contains(name))
        return std::nullopt;
    const auto& value = fields[name];
    if (!value.is_object() || !value.contains("timestampValue") || !value["timestampValue"].is_string())
        return std::nullopt;
    // A malformed stored timestamp reads as absent; issuePairingCode then treats such a code as
    // free.
    try {
        return parseTimestamp(value["timestampValue"].get<std::string>());
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

} // namespace tw::localbackend::firestore
