/*
 * Keeps the signed-in user's id and refresh token in one JSON file, user.json, in the given
 * folder. save writes the format version, the backend identity, the protection kind and the token
 * as secret::protect returns it. load reverses this and, with one line on standard error, removes
 * a file that is unreadable, has an unknown format or lacks a member. A file tagged with another
 * backend identity is neither read nor removed.
 */
#include "tw/backend/native/user_store.h"

#include "tw/backend/native/private_files.h"
#include "tw/backend/native/secret.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace tw::backend::native {

namespace {

constexpr int formatVersion = 1;

std::string protectionName() {
    // The protection kind is recorded so that a token saved as plain text is not passed to the
    // decrypting path, or the reverse.
    return secret::encrypts() ? "dpapi" : "file-permissions";
}

// Returns nullopt for a member that is missing or is not a string, so callers need no type checks.
std::optional<std::string> textMember(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

UserStore::UserStore(std::filesystem::path folder, std::string identity)
    : folder_(std::move(folder)), file_(folder_ / "user.json"), identity_(std::move(identity)) {}

std::optional<StoredUser> UserStore::load() const {
    // Reasons are our own words: a parser's message could quote part of the token.
    std::string reason;
    try {
        const std::optional<std::string> content = files::readFile(file_);
        if (!content)
            return std::nullopt;
        const nlohmann::json stored = nlohmann::json::parse(*content, nullptr, false);
        if (stored.is_discarded() || !stored.is_object()) {
            reason = "it is not a JSON object";
        } else if (textMember(stored, "backend") != identity_) {
            return std::nullopt; // Kept for another backend; not ours to remove.
        } else if (stored.value("version", 0) != formatVersion ||
                   textMember(stored, "protection") != protectionName()) {
            reason = "it has an unknown format";
        } else {
            const std::optional<std::string> uid = textMember(stored, "uid");
            const std::optional<std::string> token = textMember(stored, "refreshToken");
            if (!uid || uid->empty() || !token) {
                reason = "it lacks the user id or the refresh token";
            } else {
                try {
                    return StoredUser{*uid, secret::unprotect(*token)};
                } catch (const std::exception& error) {
                    // The messages that secret::unprotect raises say what failed without quoting
                    // the stored value.
                    reason = error.what();
                }
            }
        }
    } catch (const std::exception&) {
        reason = "it cannot be read";
    }
    std::cerr << "tidewink backend: dropped the stored user " << file_.string() << ": " << reason
              << "; a new sign-in is needed.\n";
    // After the file is removed, the next load returns nothing without logging again.
    clear();
    return std::nullopt;
}

void UserStore::save(const StoredUser& user) const {
    // Unlike the cache, save lets errors from the folder, the encryption or the write reach the
    // caller.
    files::ensurePrivateDirectory(folder_);
    const nlohmann::json stored = {{"version", formatVersion},
                                   {"backend", identity_},
                                   {"uid", user.uid},
                                   {"protection", protectionName()},
                                   {"refreshToken", secret::protect(user.refreshToken)}};
    files::writePrivateFile(file_, stored.dump());
}

void UserStore::clear() const noexcept {
    files::removeFile(file_);
}

} // namespace tw::backend::native
