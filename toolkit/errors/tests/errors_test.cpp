/*
 * Checks that each error kind puts its own prefix before its text, and that unexpected() places
 * the expected type, the place and the found type in that order.
 */
#include "tw/errors.h"

#include <gtest/gtest.h>

namespace {

TEST(Errors, TextsCarryTheirKind) {
    tw::Exception own("Not authenticated");
    EXPECT_EQ(own.message(), "Not authenticated");
    EXPECT_STREQ(own.what(), "Exception: Not authenticated");

    auto type = tw::TypeError::unexpected("a text", "a number", "\"title\"");
    EXPECT_STREQ(type.what(), "Type error: expected a text for \"title\", found a number");

    tw::FormatError format("unexpected end of input");
    EXPECT_STREQ(format.what(), "Format error: unexpected end of input");
}

TEST(Errors, AnEmptyMessageKeepsThePrefix) {
    // The prefix stays even when the message is empty, so what() never returns an empty string.
    EXPECT_STREQ(tw::Exception("").what(), "Exception: ");
}

} // namespace
