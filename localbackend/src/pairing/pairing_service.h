#pragma once

#include "attempt_limiter.h"
#include "tw/localbackend/firestore_admin.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tw::localbackend {

// The texts of the pairing service's error answers. The pairing screen shows them as they stand.
namespace pairing_texts {
inline constexpr const char* kNotSignedIn = "Nicht angemeldet.";
inline constexpr const char* kSignInInvalid = "Anmeldung ungültig oder abgelaufen.";
inline constexpr const char* kNotJson = "Die Anfrage muss JSON sein (Content-Type: application/json).";
inline constexpr const char* kMalformed = "Ungültige Anfrage.";
inline constexpr const char* kCodeFormat = "Der Code besteht aus 6 Ziffern.";
inline constexpr const char* kUnknownCode = "Unbekannter Code. Bitte den Code auf dem iPhone prüfen.";
inline constexpr const char* kUsedCode =
    "Dieser Code wurde bereits verwendet. Bitte auf dem iPhone einen neuen Code erzeugen.";
inline constexpr const char* kExpiredCode =
    "Dieser Code ist abgelaufen. Bitte auf dem iPhone einen neuen Code erzeugen.";
inline constexpr const char* kTooManyAttempts = "Zu viele Fehlversuche. Bitte später erneut versuchen.";
inline constexpr const char* kUnavailable =
    "Der Dienst ist gerade nicht erreichbar. Bitte später erneut versuchen.";
inline constexpr const char* kNotFound = "Nicht gefunden.";
inline constexpr const char* kOnlyPost = "Nur POST ist erlaubt.";
inline constexpr const char* kTooLarge = "Die Anfrage ist zu groß.";
inline constexpr const char* kInternal = "Interner Fehler.";
} // namespace pairing_texts

struct PairingReply {
    int status = 200;
    nlohmann::json body;                  // {"userId": ...} or {"error": ...}
    std::optional<int> retryAfterSeconds; // for 429
    std::string logNote;                  // what the log says; never a token or a whole code
};

// The pairing endpoint: turns a pairing code that the phone app issued into the phone user's id,
// for the PC user whose id token comes as the bearer token, and records the pairing in
// pairings/{pcUid} where the access rules read it. Codes live in pairingCodes/{code} with "userId",
// "createdAt" and "expiresAt"; a pairing marks its code with "usedBy" and "usedAt", in the same
// atomic write as the pairing, so a code pairs exactly one PC. Thread-safe.
class PairingService {
public:
    struct Config {
        HostPort auth;
        HostPort firestore;
        std::string projectId = kProjectId;
        std::string apiKey = "localbackend"; // the emulator accepts any key but wants one
        AttemptLimiter::Config limits;
    };

    explicit PairingService(Config config);

    PairingReply pair(std::string_view authorization, std::string_view contentType, std::string_view body);

private:
    // The user id that the authentication emulator gives for the token; nullopt when it refuses it.
    std::optional<std::string> verifiedUser(const std::string& idToken) const;
    PairingReply redeem(const std::string& pcUser, const std::string& code);

    Config config_;
    RestClient auth_;
    FirestoreAdmin store_;
    AttemptLimiter limiter_;
};

// "12****": enough of a code to follow it through a log, not enough to use it.
std::string maskedCode(std::string_view code);

} // namespace tw::localbackend
