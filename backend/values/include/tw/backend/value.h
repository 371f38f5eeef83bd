#pragma once

// The typed values that documents of the document store carry, and the document itself.
//
// A Value holds exactly one of the store's kinds. It is a plain value type: copies are deep and
// independent, and nothing in it refers to a connection, a thread or the wire format (for that, see
// value_json.h).

#include "tw/backend/timestamp.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tw::backend {

class Value;

// Raw bytes, kept apart from text so that neither is mistaken for the other.
struct Bytes {
    std::vector<std::uint8_t> data;

    friend bool operator==(const Bytes&, const Bytes&) = default;
};

// A reference to another document: its full resource name,
// "projects/P/databases/(default)/documents/collection/id".
struct Reference {
    std::string path;

    friend bool operator==(const Reference&, const Reference&) = default;
};

// Degrees of latitude and longitude (WGS 84).
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

using List = std::vector<Value>;

// A map with text keys, kept sorted by key (byte order) with each key once. The store's maps have
// no order of their own; a sorted vector makes lookups logarithmic and keeps building a map from
// the (already sorted) wire form a single pass.
class Map {
public:
    using Entry = std::pair<std::string, Value>;
    using const_iterator = std::vector<Entry>::const_iterator;

    Map() = default;
    // When a key comes more than once, the last entry wins, as if each were set in turn.
    Map(std::initializer_list<Entry> entries);
    explicit Map(std::vector<Entry> entries);

    // The value under the key, or nullptr when the map has no such entry.
    const Value* find(std::string_view key) const noexcept;
    bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }
    // Adds the entry, or replaces the value of an existing key.
    void set(std::string key, Value value);

    std::size_t size() const noexcept;
    bool empty() const noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

    friend bool operator==(const Map& a, const Map& b);

private:
    std::vector<Entry> entries_;
};

// The kinds, in the order of Value::Storage's alternatives.
enum class ValueKind {
    Null,
    Boolean,
    Integer,
    Double,
    String,
    Timestamp,
    Bytes,
    Reference,
    GeoPoint,
    List,
    Map,
};

// The kind as error texts name it: "null", "a boolean", "an integer", "a text", "a map", ...
std::string_view describe(ValueKind kind) noexcept;

// Every integer type that fits a signed 64-bit integer. bool and the character types are not
// integers here, so Value('a') does not compile.
template <typename I>
concept IntegerLike = std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char> &&
                      !std::same_as<I, wchar_t> && !std::same_as<I, char8_t> && !std::same_as<I, char16_t> &&
                      !std::same_as<I, char32_t> && (std::is_signed_v<I> || sizeof(I) < sizeof(std::int64_t));

class Value {
public:
    using Storage = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Timestamp, Bytes,
                                 Reference, GeoPoint, List, Map>;

    // Null.
    Value() noexcept = default;
    Value(std::nullptr_t) noexcept {}
    Value(bool boolean) noexcept : storage_(std::in_place_type<bool>, boolean) {}
    template <IntegerLike I>
    Value(I integer) noexcept : storage_(std::in_place_type<std::int64_t>, integer) {}
    Value(double number) noexcept : storage_(std::in_place_type<double>, number) {}
    Value(std::string text) noexcept : storage_(std::in_place_type<std::string>, std::move(text)) {}
    Value(std::string_view text) : storage_(std::in_place_type<std::string>, text) {}
    Value(const char* text) : storage_(std::in_place_type<std::string>, text) {}
    Value(Timestamp timestamp) noexcept : storage_(std::in_place_type<Timestamp>, timestamp) {}
    Value(Bytes bytes) noexcept : storage_(std::in_place_type<Bytes>, std::move(bytes)) {}
    Value(Reference reference) noexcept : storage_(std::in_place_type<Reference>, std::move(reference)) {}
    Value(GeoPoint point) noexcept : storage_(std::in_place_type<GeoPoint>, point) {}
    Value(List list) noexcept : storage_(std::in_place_type<List>, std::move(list)) {}
    Value(Map map) noexcept : storage_(std::in_place_type<Map>, std::move(map)) {}

    ValueKind kind() const noexcept { return static_cast<ValueKind>(storage_.index()); }
    bool isNull() const noexcept { return kind() == ValueKind::Null; }

    // The held value when it is a T (one of Storage's alternatives), else nullptr.
    template <typename T>
    const T* getIf() const noexcept {
        return std::get_if<T>(&storage_);
    }

    // For std::visit.
    const Storage& storage() const noexcept { return storage_; }

    // Exact equality of kind and value; a double NaN equals nothing, as in IEEE 754.
    friend bool operator==(const Value& a, const Value& b);

private:
    Storage storage_;
};

// One document of a query result: its id (the last segment of its name) and its fields, in which an
// absent field has no entry.
struct Document {
    std::string id;
    Map fields;

    friend bool operator==(const Document&, const Document&) = default;
};

// Defined here, where Value is complete.
inline std::size_t Map::size() const noexcept {
    return entries_.size();
}
inline bool Map::empty() const noexcept {
    return entries_.empty();
}
inline Map::const_iterator Map::begin() const noexcept {
    return entries_.begin();
}
inline Map::const_iterator Map::end() const noexcept {
    return entries_.end();
}

} // namespace tw::backend
