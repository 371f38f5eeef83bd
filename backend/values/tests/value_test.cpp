/*
 * Checks the backend's Value type and its Map. Map must keep its keys sorted and unique, with a
 * later duplicate replacing an earlier one. Each constructor must yield the kind the caller means,
 * equality must compare kind as well as content, and describe must give kind names fit for error
 * texts.
 */
#include "tw/backend/value.h"

#include <gtest/gtest.h>

namespace {

using namespace tw::backend;

TEST(Map, KeepsKeysSortedAndUniqueWithTheLastEntryWinning) {
    // "b" is given twice. A size of 3 and find("b") yielding 2 show that the later entry {"b", 2}
    // replaces {"b", 1} rather than being dropped.
    const Map map{{"b", 1}, {"a", "x"}, {"b", 2}, {"c", nullptr}};
    ASSERT_EQ(map.size(), 3u);
    std::vector<std::string> keys;
    // Iteration yields key and value pairs in key order, so the keys come back as a, b, c although
    // they were given as b, a, b, c.
    for (const auto& [key, value] : map) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(*map.find("b"), Value(2));
    EXPECT_TRUE(map.find("c")->isNull());
    // find returns a pointer to the stored value, and null for a key that is absent.
    EXPECT_EQ(map.find("d"), nullptr);
    EXPECT_EQ(map.find(""), nullptr);
}

TEST(Map, SetAddsInOrderOrReplaces) {
    Map map;
    map.set("m", 1);
    map.set("a", 2);
    map.set("z", 3);
    // Setting a key that already exists replaces its value, so the map still holds three entries
    // in the order a, m, z.
    map.set("m", "replaced");
    EXPECT_EQ(map, (Map{{"a", 2}, {"m", "replaced"}, {"z", 3}}));
    EXPECT_TRUE(map.contains("z"));
    EXPECT_FALSE(map.contains("b"));
}

// Neither a character nor an unsigned integer that may not fit can silently become an integer.
static_assert(!std::is_constructible_v<Value, char>);
// These are checked at compile time, so adding a constructor that accepts either type breaks the
// build rather than a test.
static_assert(!std::is_constructible_v<Value, std::uint64_t>);

TEST(Value, ConstructorsPickTheKindTheCallerMeans) {
    EXPECT_EQ(Value().kind(), ValueKind::Null);
    EXPECT_EQ(Value(nullptr).kind(), ValueKind::Null);
    EXPECT_EQ(Value(true).kind(), ValueKind::Boolean);
    EXPECT_EQ(Value(7).kind(), ValueKind::Integer);
    // A plain unsigned int is accepted and becomes an integer, unlike std::uint64_t above.
    EXPECT_EQ(Value(7u).kind(), ValueKind::Integer);
    EXPECT_EQ(Value(std::int64_t{-7}).kind(), ValueKind::Integer);
    EXPECT_EQ(Value(0.5).kind(), ValueKind::Double);
    // A string literal must not decay into a boolean.
    EXPECT_EQ(Value("text").kind(), ValueKind::String);
    EXPECT_EQ(Value(std::string_view("text")).kind(), ValueKind::String);
    EXPECT_EQ(Value(Timestamp(1, 2)).kind(), ValueKind::Timestamp);
    EXPECT_EQ(Value(Bytes{{1, 2}}).kind(), ValueKind::Bytes);
    EXPECT_EQ(Value(Reference{"projects/p"}).kind(), ValueKind::Reference);
    EXPECT_EQ(Value(GeoPoint{1, 2}).kind(), ValueKind::GeoPoint);
    EXPECT_EQ(Value(List{1, "a"}).kind(), ValueKind::List);
    EXPECT_EQ(Value(Map{{"k", 1}}).kind(), ValueKind::Map);

    // getIf gives a pointer to the stored alternative, or null when the kind differs; Value(7)
    // holds an int64, not a double.
    EXPECT_EQ(*Value(7).getIf<std::int64_t>(), 7);
    EXPECT_EQ(Value(7).getIf<double>(), nullptr);
}

TEST(Value, EqualityComparesKindAndValue) {
    EXPECT_EQ(Value(List{1, Map{{"k", "v"}}}), Value(List{1, Map{{"k", "v"}}}));
    // The same number as an integer and as a double counts as different because the kinds differ.
    EXPECT_NE(Value(1), Value(1.0));
    // A text and a reference with the same characters are not equal.
    EXPECT_NE(Value("a"), Value(Reference{"a"}));
    EXPECT_NE(Value(Map{{"k", 1}}), Value(Map{{"k", 2}}));
}

TEST(Value, DescribeNamesEachKindForErrorTexts) {
    EXPECT_EQ(describe(ValueKind::String), "a text");
    EXPECT_EQ(describe(ValueKind::Integer), "an integer");
    EXPECT_EQ(describe(ValueKind::Null), "null");
    EXPECT_EQ(describe(ValueKind::List), "a list");
    EXPECT_EQ(describe(ValueKind::Map), "a map");
}

} // namespace
