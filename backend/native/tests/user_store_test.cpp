// The kept user and the backend's error bodies: natively and on Windows (DPAPI, under Wine).

#include "tw/backend/native/backend_error.h"
#include "tw/backend/native/private_files.h"
#include "tw/backend/native/secret.h"
#include "tw/backend/native/user_store.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace tw::backend::native {
namespace {

// Each test gets its own folder under the temporary directory, named with a random number, and the
// destructor removes it.
class UserStoreTest : public ::testing::Test {
protected:
    UserStoreTest() {
        folder = std::filesystem::temp_directory_path() /
                 ("tw-user-store-" + std::to_string(std::random_device{}()));
    }
    ~UserStoreTest() override {
        // The error_code overload keeps the destructor from throwing, for example when the folder
        // was never created.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

TEST_F(UserStoreTest, KeepsTheUserAndProtectsTheTokenWhereTheSystemCan) {
    const std::string token = "AMf-vBxSecretRefreshToken0123456789";
    UserStore store(folder, "backend-a");
    store.save(StoredUser{"uid-1", token});
    const std::optional<StoredUser> loaded = store.load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->uid, "uid-1");
    EXPECT_EQ(loaded->refreshToken, token);

    const std::string content = *files::readFile(store.file());
    // The token must be missing from the file exactly when the platform encrypts; natively it is
    // stored as plain text.
    EXPECT_EQ(content.find(token) == std::string::npos, secret::encrypts());
    // Another backend's client does not take the user over, nor remove it.
    EXPECT_FALSE(UserStore(folder, "backend-b").load().has_value());
    EXPECT_TRUE(std::filesystem::exists(store.file()));
}

TEST_F(UserStoreTest, DropsADamagedFileWithOneLine) {
    UserStore store(folder, "backend-a");
    store.save(StoredUser{"uid-1", "token"});
    // There are three bad files: text that does not parse, a user without a refresh token, and a
    // plain-text protection tag that only a DPAPI build treats as an unknown format.
    const std::string damaged[] = {
        "not json",
        R"({"version":1,"backend":"backend-a","protection":"dpapi","uid":"u"})",
        R"({"version":1,"backend":"backend-a","uid":"u","refreshToken":"x","protection":"file-permissions"})",
    };
    for (const std::string& content : damaged) {
        // Each case writes the file again, because load removed it in the previous case.
        files::writePrivateFile(store.file(), content);
        const bool dpapiOnlyCase =
            content.find("file-permissions") != std::string::npos && !secret::encrypts();
        // This case is skipped natively, where that content is a well-formed user.
        if (dpapiOnlyCase)
            continue; // natively that file is a valid user
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(store.load().has_value()) << content;
        const std::string line = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(line.find("dropped the stored user"), std::string::npos) << line;
        // Exactly one newline means the drop is logged as a single line.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
        EXPECT_FALSE(std::filesystem::exists(store.file()));
    }
}

// errorFromResponse must read both a lone error object and one wrapped in a list, and fall back on
// the HTTP status when the body is HTML or empty.
TEST(BackendError, ReadsBothErrorBodyShapes) {
    using Service = BackendError::Service;
    using Severity = BackendError::Severity;
    // Each case gives the service, the HTTP status and the body, with the code and severity
    // expected.
    struct Case {
        Service service;
        int status;
        const char* body;
        const char* code;
        Severity severity;
    } cases[] = {
        {Service::Auth, 400,
         R"({"error":{"code":400,"message":"INVALID_REFRESH_TOKEN : bad","errors":[{"message":"INVALID_REFRESH_TOKEN"}]}})",
         "invalid-refresh-token", Severity::Permanent},
        {Service::Auth, 400, R"({"error":{"code":400,"message":"ADMIN_ONLY_OPERATION"}})",
         "admin-only-operation", Severity::Permanent},
        {Service::Auth, 503, "<html>down</html>", "unavailable", Severity::Transient},
        {Service::Firestore, 403, R"({"error":{"code":403,"message":"denied","status":"PERMISSION_DENIED"}})",
         "permission-denied", Severity::Permanent},
        {Service::Firestore, 400,
         R"([{"error":{"code":400,"message":"The query requires an index","status":"FAILED_PRECONDITION"}}])",
         "failed-precondition", Severity::Permanent},
        {Service::Firestore, 503, R"({"error":{"code":503,"message":"x","status":"UNAVAILABLE"}})",
         "unavailable", Severity::Transient},
        {Service::Firestore, 429, "", "resource-exhausted", Severity::Transient},
        {Service::Firestore, 401, R"({"error":{"code":401,"message":"x","status":"UNAUTHENTICATED"}})",
         "unauthenticated", Severity::Unauthenticated},
    };
    for (const Case& c : cases) {
        const BackendError error = errorFromResponse(c.service, c.status, c.body);
        EXPECT_EQ(error.code(), c.code) << c.body;
        EXPECT_EQ(error.severity(), c.severity) << c.body;
    }
    // The auth message has the form CODE : detail; the expected text has the code as
    // auth/user-disabled in brackets, followed by the detail.
    EXPECT_STREQ(
        errorFromResponse(Service::Auth, 400, R"({"error":{"message":"USER_DISABLED : gone"}})").what(),
        "[auth/user-disabled] gone");
}

} // namespace
} // namespace tw::backend::native
