// tidewink-phone, the commands that play the phone app, run as a user runs them.

#include "test_backend.h"
#include "tw/localbackend/firestore_value.h"
#include "tw/localbackend/phone_app.h"

#include <array>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>

namespace tw::localbackend::testing {
namespace {

using ::testing::HasSubstr;

// exitCode stays -1 when popen fails or when the child did not exit normally, so a test can tell
// "never ran" from a real exit status.
struct CommandResult {
    int exitCode = -1;
    std::string out; // standard output and error together
};

// Wraps the argument in single quotes for the POSIX shell and turns each embedded quote into '\''
// (close, escaped quote, reopen); for example it's becomes 'it'\''s', so JSON, spaces and quotes
// reach the program unchanged.
std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (const char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the binary named by TW_PHONE_BIN with the env file from kEnvFileVariable, each argument
// quoted, and "2>&1" merges standard error into the pipe so usage and error messages land in out
// as well.
CommandResult phoneCommand(const std::vector<std::string>& args) {
    std::string line = quoted(TW_PHONE_BIN) + " --env " + quoted(std::getenv(kEnvFileVariable));
    for (const auto& arg : args)
        line += " " + quoted(arg);
    line += " 2>&1";
    CommandResult result;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer;
    // Reads in 4096-byte chunks until fread returns 0 at end of output.
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.out.append(buffer.data(), n);
    // pclose waits for the child; WIFEXITED is false when a signal ended it, which leaves -1.
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// With no newline, find returns npos and substr keeps the whole text.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Gives a null JSON value for a missing document instead of throwing, so callers can check
// contains() on the result.
nlohmann::json fieldsOf(const std::string& path) {
    const auto document = store().get(path);
    return document ? document->at("fields") : nlohmann::json();
}

TEST(PhoneCommandsTest, IssueCodePrintsASixDigitCodeForThePhoneUser) {
    const std::string user = newPhoneUser();
    // Taken before the command runs, so expiresAt must be at least before + 120; the upper bound
    // allows 60 seconds for process start and clock drift, e.g. before = 1000 accepts 1120 to
    // 1180.
    const auto before = firestore::Timestamp::fromTimePoint(std::chrono::system_clock::now());
    const CommandResult issued = phoneCommand({"issue-code", user, "--ttl", "120"});
    ASSERT_EQ(issued.exitCode, 0) << issued.out;
    const std::string code = firstLine(issued.out);
    ASSERT_TRUE(std::regex_match(code, std::regex("[0-9]{6}"))) << issued.out;

    const nlohmann::json fields = fieldsOf("pairingCodes/" + code);
    EXPECT_EQ(firestore::textField(fields, "userId"), user);
    const auto expires = firestore::timestampField(fields, "expiresAt");
    ASSERT_TRUE(expires);
    EXPECT_GE(expires->seconds, before.seconds + 120);
    EXPECT_LE(expires->seconds, before.seconds + 180);
}

TEST(PhoneCommandsTest, WriteEventStoresEveryKindOfField) {
    const std::string user = newPhoneUser();
    // --field values are plain JSON turned into typed values (1 becomes an integerValue written as
    // the string "1", 1.5 a doubleValue, null a nullValue), while --typed passes a value already
    // in typed form; the non-ASCII title checks that UTF-8 survives, and the timestamp keeps all
    // six fraction digits.
    const CommandResult written = phoneCommand(
        {"write-event", user, "--type", "push", "--title", "Grüße", "--body", "b", "--timestamp",
         "1970-01-01T00:00:01.999999Z", "--field", "payload={\"n\":1,\"list\":[true,null],\"x\":1.5}",
         "--field", "webhookId=\"w1\"", "--typed", "blob={\"bytesValue\":\"AAE=\"}"});
    ASSERT_EQ(written.exitCode, 0) << written.out;
    const std::string id = firstLine(written.out);
    EXPECT_TRUE(std::regex_match(id, std::regex("[A-Za-z0-9]{20}"))) << id;

    // Compares the whole fields map, so any extra or missing field fails the test too.
    EXPECT_EQ(fieldsOf("events/" + id), nlohmann::json::parse(R"({
        "userId": {"stringValue": ")" + user + R"("},
        "type": {"stringValue": "push"},
        "title": {"stringValue": "Grüße"},
        "body": {"stringValue": "b"},
        "timestamp": {"timestampValue": "1970-01-01T00:00:01.999999Z"},
        "payload": {"mapValue": {"fields": {
            "n": {"integerValue": "1"},
            "list": {"arrayValue": {"values": [{"booleanValue": true}, {"nullValue": null}]}},
            "x": {"doubleValue": 1.5}}}},
        "webhookId": {"stringValue": "w1"},
        "blob": {"bytesValue": "AAE="}
    })"));
}

TEST(PhoneCommandsTest, TimestampIsNowNullOrAbsentAsAsked) {
    const std::string user = newPhoneUser();
    // Five seconds early, to allow for clock difference between the test and the backend.
    const auto before =
        firestore::Timestamp::fromTimePoint(std::chrono::system_clock::now() - std::chrono::seconds(5));
    // Each call passes its own fresh --id, so every variant writes a separate document, whose id
    // is the first line of output.
    const auto write = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"write-event", user, "--id", newDocumentId()};
        args.insert(args.end(), extra.begin(), extra.end());
        const CommandResult r = phoneCommand(args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return fieldsOf("events/" + firstLine(r.out));
    };
    // Without --timestamp the event gets the current time.
    const auto now = firestore::timestampField(write({}), "timestamp");
    ASSERT_TRUE(now);
    EXPECT_GE(*now, before);
    // "null" stores a nullValue, while "none" leaves the field out entirely.
    EXPECT_EQ(write({"--timestamp", "null"}).at("timestamp"), firestore::nullValue());
    EXPECT_FALSE(write({"--timestamp", "none"}).contains("timestamp"));
    // An offset is normalised to UTC: 12:00 at +02:00 is stored as 10:00Z.
    EXPECT_EQ(write({"--timestamp", "2024-03-01T12:00:00+02:00"}).at("timestamp"),
              (nlohmann::json{{"timestampValue", "2024-03-01T10:00:00Z"}}));
}

TEST(PhoneCommandsTest, ChangeAndDeleteAnEvent) {
    const std::string user = newPhoneUser();
    const std::string id = "event-" + newDocumentId();
    ASSERT_EQ(phoneCommand({"write-event", user, "--id", id, "--title", "t", "--body", "b"}).exitCode, 0);

    // change-event merges into the existing document: title replaced, body removed, type
    // overwritten with an integer, and the fields it does not name (userId, timestamp) are kept.
    const CommandResult changed =
        phoneCommand({"change-event", id, "--title", "t2", "--remove", "body", "--field", "type=7"});
    ASSERT_EQ(changed.exitCode, 0) << changed.out;
    const nlohmann::json fields = fieldsOf("events/" + id);
    EXPECT_EQ(firestore::textField(fields, "title"), "t2");
    EXPECT_FALSE(fields.contains("body"));
    EXPECT_EQ(fields.at("type"), (nlohmann::json{{"integerValue", "7"}}));
    EXPECT_EQ(firestore::textField(fields, "userId"), user);
    EXPECT_TRUE(fields.contains("timestamp"));

    ASSERT_EQ(phoneCommand({"delete-event", id}).exitCode, 0);
    EXPECT_FALSE(store().get("events/" + id));

    // A missing event is an error, not a new document.
    const CommandResult missingChange = phoneCommand({"change-event", id, "--title", "x"});
    EXPECT_EQ(missingChange.exitCode, 1);
    EXPECT_THAT(missingChange.out, HasSubstr("NOT_FOUND"));
    EXPECT_FALSE(store().get("events/" + id));
    EXPECT_EQ(phoneCommand({"delete-event", id}).exitCode, 1);
}

// Bad usage exits 2 and prints "usage:", apart from failures at run time, which exit 1. The cases
// are no command, an unknown command, a missing user, invalid JSON, an unparsable timestamp, a
// typed value that is not an object, a change with nothing to change, and an extra argument.
TEST(PhoneCommandsTest, WrongUsageExitsWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"fly"},
        {"issue-code"},
        {"write-event", "u", "--field", "x=not json"},
        {"write-event", "u", "--timestamp", "yesterday"},
        {"write-event", "u", "--typed", "x=[1]"},
        {"change-event", "some-id"},
        {"delete-event", "a", "b"},
    };
    for (const auto& args : cases) {
        const CommandResult r = phoneCommand(args);
        EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args) << ": " << r.out;
        EXPECT_THAT(r.out, HasSubstr("usage:"));
    }
    // An id with a slash passes argument parsing but is refused when used, with exit 1 rather than
    // 2.
    const CommandResult badId = phoneCommand({"delete-event", "a/b"});
    EXPECT_EQ(badId.exitCode, 1);
    EXPECT_THAT(badId.out, HasSubstr("not a usable document id"));
}

} // namespace
} // namespace tw::localbackend::testing
