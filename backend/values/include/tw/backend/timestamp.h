#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::backend {

// A point in time as the document store keeps it: whole seconds since the Unix epoch (UTC, signed)
// and nanoseconds 0 to 999,999,999 after them. An instant before 1970 has negative seconds and still
// non-negative nanoseconds, so -0.5 s is {-1, 500000000}.
//
// The range is the store's, 0001-01-01T00:00:00Z to 9999-12-31T23:59:59.999999999Z: every Timestamp
// can be written as RFC 3339 text, and the constructor refuses anything else.
class Timestamp {
public:
    static constexpr std::int64_t minSeconds = -62135596800; // 0001-01-01T00:00:00Z
    static constexpr std::int64_t maxSeconds = 253402300799; // 9999-12-31T23:59:59Z
    static constexpr std::int32_t maxNanos = 999999999;

    // The epoch.
    constexpr Timestamp() = default;
    // Raises tw::FormatError when the seconds or the nanoseconds are out of range.
    Timestamp(std::int64_t seconds, std::int32_t nanos);

    constexpr std::int64_t seconds() const noexcept { return seconds_; }
    constexpr std::int32_t nanos() const noexcept { return nanos_; }

    // RFC 3339 as the REST interface writes it: "2024-05-01T12:30:00Z", "...T12:30:00.250Z"; the
    // fraction has 3, 6 or 9 digits, as few as keep every nanosecond.
    std::string toRfc3339() const;

    // Parses RFC 3339 with "T" (or "t") between date and time, 0 to 9 fractional digits, and "Z" or
    // a "+hh:mm"/"-hh:mm" offset. Raises tw::FormatError for anything else, including dates that do
    // not exist, a leap second and instants outside the range.
    static Timestamp fromRfc3339(std::string_view text);

    friend constexpr auto operator<=>(const Timestamp&, const Timestamp&) = default;

private:
    std::int64_t seconds_ = 0;
    std::int32_t nanos_ = 0;
};

} // namespace tw::backend
