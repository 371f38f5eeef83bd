#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Values in the document store's REST form ({"stringValue": "..."} and so on).
namespace tw::localbackend::firestore {

// A point in time as the document store holds it: whole seconds since the Unix epoch (UTC) and
// nanoseconds of 0 to 999,999,999, also before 1970.
struct Timestamp {
    std::int64_t seconds = 0;
    std::int32_t nanos = 0;

    static Timestamp fromTimePoint(std::chrono::system_clock::time_point t);
    std::chrono::system_clock::time_point toTimePoint() const;
    auto operator<=>(const Timestamp&) const = default;
};

// RFC 3339 in UTC, "Z" suffix, with as many fraction digits as the nanoseconds need (none, 3, 6 or 9).
std::string formatTimestamp(Timestamp t);
// Accepts RFC 3339 with an optional fraction of up to 9 digits and "Z" or a "+hh:mm" offset.
// Throws std::invalid_argument otherwise.
Timestamp parseTimestamp(std::string_view text);

nlohmann::json stringValue(std::string_view text);
nlohmann::json timestampValue(Timestamp t);
nlohmann::json nullValue();

// Plain JSON to a typed value: null, boolean, integer, double, text, list and map map one to one.
nlohmann::json fromJson(const nlohmann::json& plain);

// Reads a typed field of a document's "fields" object; nullopt when it is absent or of another type.
std::optional<std::string> textField(const nlohmann::json& fields, const std::string& name);
std::optional<Timestamp> timestampField(const nlohmann::json& fields, const std::string& name);

} // namespace tw::localbackend::firestore
