#pragma once

#include <gtest/gtest.h>
#include <string_view>

namespace tw::http::testserver {

// Runs `action`, which must throw `Error` with exactly `text` as its what().
template <typename Error, typename Action>
void expectError(Action&& action, std::string_view text) {
    try {
        action();
        ADD_FAILURE() << "no error; expected \"" << text << "\"";
    } catch (const Error& error) {
        EXPECT_EQ(std::string_view(error.what()), text);
    }
}

} // namespace tw::http::testserver
