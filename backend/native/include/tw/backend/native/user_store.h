#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tw::backend::native {

// The signed-in user kept between runs: its id and its refresh token (see secret.h for how the token
// is kept). One file, "user.json", in the client's state folder.
struct StoredUser {
    std::string uid;
    std::string refreshToken;
};

class UserStore {
public:
    // `identity` names the backend the user belongs to; a user kept for another one is not loaded.
    UserStore(std::filesystem::path folder, std::string identity);

    // The kept user, or nothing. A file that cannot be read, decrypted or understood is removed,
    // with one line on standard error saying so (never its content), and gives nothing.
    std::optional<StoredUser> load() const;
    // Raises std::exception when the user cannot be written.
    void save(const StoredUser& user) const;
    void clear() const noexcept;

    const std::filesystem::path& file() const noexcept { return file_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::string identity_;
};

} // namespace tw::backend::native
