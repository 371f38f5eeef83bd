/*
 * Keeps each Map's entries sorted by key with no duplicate keys, so that lookup and insertion can
 * use binary search and equality can compare entry vectors directly. It also gives Value its
 * equality and a readable phrase for each ValueKind.
 */
#include "tw/backend/value.h"

#include <algorithm>

namespace tw::backend {

namespace {

// Orders an entry against a bare key, which is the comparison lower_bound needs when searching by
// key alone.
bool keyLess(const Map::Entry& entry, std::string_view key) {
    return std::string_view(entry.first) < key;
}

} // namespace

Map::Map(std::initializer_list<Entry> entries) : Map(std::vector<Entry>(entries)) {}

Map::Map(std::vector<Entry> entries) : entries_(std::move(entries)) {
    const auto byKey = [](const Entry& a, const Entry& b) {
        return a.first < b.first;
    };
    // The wire form arrives sorted and unique already; only other callers pay for sorting.
    if (std::adjacent_find(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            // The adjacent_find stops at the first pair that is equal or out of order. Finding
            // none means the keys are already strictly ascending.
            return !(a.first < b.first);
        }) == entries_.end()) {
        return;
    }
    // Example: ("b",1), ("a",2), ("b",3) sorts stably to a2, b1, b3. The loop below then keeps a2
    // and b3, because b3 is the last of its run.
    std::stable_sort(entries_.begin(), entries_.end(), byKey);
    // Of equal keys keep the last, which stable sorting left at the end of each run.
    std::vector<Entry> unique;
    unique.reserve(entries_.size());
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (std::next(it) == entries_.end() || std::next(it)->first != it->first) {
            unique.push_back(std::move(*it));
        }
    }
    entries_ = std::move(unique);
}

const Value* Map::find(std::string_view key) const noexcept {
    // This relies on the sorted, unique invariant. The pointer returned points into entries_, so a
    // later set that inserts can invalidate it.
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key, keyLess);
    return it != entries_.end() && it->first == key ? &it->second : nullptr;
}

void Map::set(std::string key, Value value) {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), std::string_view(key), keyLess);
    if (it != entries_.end() && it->first == key) {
        it->second = std::move(value);
    } else {
        // Inserting at the lower_bound position keeps the order without sorting again.
        entries_.emplace(it, std::move(key), std::move(value));
    }
}

bool operator==(const Map& a, const Map& b) {
    // Because both sides are sorted and unique, maps with the same content compare equal whatever
    // order they were built from.
    return a.entries_ == b.entries_;
}

bool operator==(const Value& a, const Value& b) {
    // The variant compares the held kind first, then the value, so a NaN double never equals
    // itself.
    return a.storage_ == b.storage_;
}

std::string_view describe(ValueKind kind) noexcept {
    switch (kind) {
    case ValueKind::Null:
        return "null";
    case ValueKind::Boolean:
        return "a boolean";
    case ValueKind::Integer:
        return "an integer";
    case ValueKind::Double:
        return "a double";
    case ValueKind::String:
        return "a text";
    case ValueKind::Timestamp:
        return "a timestamp";
    case ValueKind::Bytes:
        return "bytes";
    case ValueKind::Reference:
        return "a reference";
    case ValueKind::GeoPoint:
        return "a geo point";
    case ValueKind::List:
        return "a list";
    case ValueKind::Map:
        return "a map";
    }
    // Reached only for a value outside the listed enumerators.
    return "an unknown kind";
}

} // namespace tw::backend
