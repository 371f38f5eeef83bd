#pragma once

#include <string>
#include <string_view>

// The refresh token at rest. On Windows it is encrypted for the signed-in Windows user with DPAPI
// (CryptProtectData), so that the file holding it is useless to anyone else and on another machine.
// Elsewhere there is no such service in reach; the token is then kept as it is, in a file that only
// the user can read (see private_files.h). No cipher of our own stands in for DPAPI.
namespace tw::backend::native::secret {

// True where protect() encrypts.
bool encrypts() noexcept;

// The text to store for `secret`. Raises std::runtime_error when the system refuses to encrypt.
std::string protect(std::string_view secret);

// The secret back from what protect() gave. Raises tw::FormatError when the text cannot be
// decrypted (another user's, another machine's, or damaged).
std::string unprotect(std::string_view stored);

} // namespace tw::backend::native::secret
