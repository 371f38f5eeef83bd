#include "child_process.h"
#include "tw/host/utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace tw::host {
namespace {

using ::testing::ElementsAreArray;

struct WideCase {
    const wchar_t* wide;
    std::string utf8;
};

TEST(WideToUtf8, ConvertsValidTextAndGivesEmptyForInvalid) {
    const WideCase cases[] = {
        {L"tidewinkdesk --verbose", "tidewinkdesk --verbose"},
        {L"Gr\u00fc\u00dfe \u20ac", "Gr\xc3\xbc\xc3\x9f"
                                    "e \xe2\x82\xac"},
        {L"\U0001F600", "\xf0\x9f\x98\x80"}, // a surrogate pair is one code point
        {L"", ""},
        {L"a\xd800"
         L"b",
         ""},            // unpaired high surrogate
        {L"\xdc00", ""}, // unpaired low surrogate
        {nullptr, ""},
    };
    for (const WideCase& c : cases) {
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << "case with expected \"" << c.utf8 << "\"";
    }
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Runs the probe with the given arguments after its program path, and decodes what it collected.
std::vector<std::string> ArgumentsSeenByChild(const std::wstring& after_program) {
    std::wstring command_line = L"\"" + testing::ProbePath() + L"\"" + after_program;
    const auto result = testing::RunProbe(L"arguments", command_line);
    EXPECT_TRUE(result.has_value());
    if (!result) {
        return {};
    }
    EXPECT_EQ(result->exit_code, 0u);
    std::istringstream lines(result->output);
    std::string line;
    std::getline(lines, line);
    const size_t count = std::stoul(line);
    std::vector<std::string> arguments;
    while (std::getline(lines, line)) {
        arguments.push_back(FromHex(line));
    }
    EXPECT_EQ(arguments.size(), count);
    return arguments;
}

struct CommandLineCase {
    const wchar_t* after_program;
    std::vector<std::string> expected;
};

TEST(CollectLaunchArguments, SplitsTheRealCommandLineOfAProcess) {
    const CommandLineCase cases[] = {
        {L"", {}},
        {L" --pair 123456", {"--pair", "123456"}},
        {L" \"with space\" plain", {"with space", "plain"}},
        {L" Gr\u00fc\u00dfe \u65e5\u672c",
         {"Gr\xc3\xbc\xc3\x9f"
          "e",
          "\xe6\x97\xa5\xe6\x9c\xac"}},
        {L" before bad\xd800"
         L"text after",
         {"before", "", "after"}},
        {L" \"\" a\\\\\\\"b", {"", "a\\\"b"}}, // an empty quoted argument; backslashes before a quote
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(testing::ProbePath() + c.after_program);
        EXPECT_THAT(ArgumentsSeenByChild(c.after_program), ElementsAreArray(c.expected));
    }
}

// The probe has no console of its own, as tidewinkdesk.exe started from the desktop. After
// OpenDebugConsole, a line on standard output and one on standard error both show on the new console.
TEST(OpenDebugConsole, StandardOutputAndErrorWriteToTheNewConsole) {
    const auto result = testing::RunProbe(L"debug-console", L"\"" + testing::ProbePath() + L"\"");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0u) << "10: no console, 11: output missing, 12: error missing";
}

} // namespace
} // namespace tw::host
