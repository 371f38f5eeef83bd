/*
 * Turns a refresh token into the text stored on disk and back again. On Windows, protect encrypts
 * the token with DPAPI under the current user and base64-encodes the blob, and unprotect reverses
 * both steps. On other platforms the token is stored as it is, and encrypts() returns false.
 * unprotect raises tw::FormatError for a value it cannot decode or decrypt, and protect raises
 * std::runtime_error when encryption fails.
 */
#include "tw/backend/native/secret.h"

#include "tw/backend/base64.h"
#include "tw/errors.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>
#endif

namespace tw::backend::native::secret {

#ifdef _WIN32

namespace {

// Optional entropy: other programs of the same user cannot decrypt the blob without knowing it.
// It is not a key; DPAPI's key is the user's own.
constexpr char entropyText[] = "Tidewink Desk backend refresh token";

DATA_BLOB blobOf(const void* data, std::size_t size) {
    // The size is narrowed to DWORD, and const is cast away because DATA_BLOB holds a non-const
    // pointer.
    return DATA_BLOB{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
}

// Owns an output blob that the system allocated. The destructor wipes and frees it, including on
// the paths that throw.
struct LocalBlob {
    DATA_BLOB blob{0, nullptr};
    ~LocalBlob() {
        if (blob.pbData) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
};

} // namespace

bool encrypts() noexcept {
    return true;
}

std::string protect(std::string_view secret) {
    DATA_BLOB in = blobOf(secret.data(), secret.size());
    // The terminating null is left out of the entropy. protect and unprotect must pass the same
    // bytes, or decryption fails.
    DATA_BLOB entropy = blobOf(entropyText, sizeof entropyText - 1);
    LocalBlob out;
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of showing a prompt.
    if (!CryptProtectData(&in, L"Tidewink Desk", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out.blob))
        throw std::runtime_error("Windows could not encrypt the refresh token (error " +
                                 std::to_string(GetLastError()) + ")");
    return base64::encode(std::vector<std::uint8_t>(out.blob.pbData, out.blob.pbData + out.blob.cbData));
}

std::string unprotect(std::string_view stored) {
    const std::optional<std::vector<std::uint8_t>> bytes = base64::decode(stored);
    // Text that does not decode, or decodes to no bytes, is refused before the system call.
    if (!bytes || bytes->empty())
        throw FormatError("the stored refresh token is not a protected blob");
    DATA_BLOB in = blobOf(bytes->data(), bytes->size());
    DATA_BLOB entropy = blobOf(entropyText, sizeof entropyText - 1);
    LocalBlob out;
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
        throw FormatError("Windows could not decrypt the stored refresh token (error " +
                          std::to_string(GetLastError()) + ")");
    // The decrypted bytes are copied out before out's destructor wipes them.
    return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

#else

bool encrypts() noexcept {
    return false;
}

std::string protect(std::string_view secret) {
    return std::string(secret);
}

std::string unprotect(std::string_view stored) {
    // An empty stored value is refused, as it is on Windows, where it would decode to no bytes.
    if (stored.empty())
        throw FormatError("the stored refresh token is empty");
    return std::string(stored);
}

#endif

} // namespace tw::backend::native::secret
