/*
 * Answers one pairing request by checking it in a fixed order: the bearer token, the
 * authentication emulator's verdict on it, the content type, the JSON body and the code format,
 * then the attempt limiter, and only after that the document store. Checks before the limiter cost
 * the user no attempt. After it, the outcome of redeem is reported to the limiter as a success or
 * a failure, or as abandoned when the store throws. redeem reads the code document, then commits
 * the code's use and the pairing record together, on condition that the document has not changed
 * since it was read.
 */
#include "pairing_service.h"

#include "tw/localbackend/errors.h"
#include "tw/localbackend/firestore_value.h"

#include <algorithm>
#include <cctype>

namespace tw::localbackend {

namespace {

using namespace pairing_texts;

PairingReply failure(int status, const char* text, std::string note) {
    return PairingReply{status, {{"error", text}}, std::nullopt, std::move(note)};
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lowercase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// "application/json", with or without parameters such as a charset.
bool isJsonContentType(std::string_view contentType) {
    // Keeps the media type before any ';', lowercases it and trims the spaces, so "
    // Application/JSON ; charset=utf-8" passes while an empty header does not.
    std::string type = lowercase(contentType.substr(0, contentType.find(';')));
    const auto notSpace = [](unsigned char c) {
        return !std::isspace(c);
    };
    type.erase(type.begin(), std::find_if(type.begin(), type.end(), notSpace));
    type.erase(std::find_if(type.rbegin(), type.rend(), notSpace).base(), type.end());
    return type == "application/json";
}

std::optional<std::string> bearerToken(std::string_view authorization) {
    constexpr std::string_view scheme = "bearer ";
    // The scheme matches without regard to case and needs at least one character after it. A token
    // of spaces alone is refused, while spaces in front of a real token stay part of it.
    if (authorization.size() <= scheme.size() || lowercase(authorization.substr(0, scheme.size())) != scheme)
        return std::nullopt;
    std::string token(authorization.substr(scheme.size()));
    if (token.find_first_not_of(' ') == std::string::npos)
        return std::nullopt;
    return token;
}

bool isSixDigits(const std::string& code) {
    return code.size() == 6 &&
           std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string withoutCode(std::string text, const std::string& code) {
    // Each hit is replaced by the mask, which holds four asterisks and so never contains the
    // six-digit code again. The next search starts at the replaced text.
    for (auto at = text.find(code); at != std::string::npos; at = text.find(code, at))
        text.replace(at, code.size(), maskedCode(code));
    return text;
}

} // namespace

std::string maskedCode(std::string_view code) {
    // A code of any other length shows only its length, for example "(3 characters)".
    if (code.size() != 6)
        return "(" + std::to_string(code.size()) + " characters)";
    return std::string(code.substr(0, 2)) + "****";
}

PairingService::PairingService(Config config)
    : config_(std::move(config)), auth_(config_.auth), store_(config_.firestore, config_.projectId),
      limiter_(config_.limits) {}

std::optional<std::string> PairingService::verifiedUser(const std::string& idToken) const {
    const JsonReply reply =
        auth_.call("POST", "/identitytoolkit.googleapis.com/v1/accounts:lookup?key=" + config_.apiKey,
                   {{"idToken", idToken}});
    // Whatever the emulator answers but a user is a refusal: it also fails with a 500 on some
    // forged tokens. Only no answer at all (UnavailableError) means it is down.
    if (reply.status != 200)
        return std::nullopt;
    // The reply must hold exactly one user object with a non-empty string localId. Anything else,
    // or a disabled user, is a refusal rather than an error.
    const auto& users =
        reply.body.is_object() ? reply.body.value("users", nlohmann::json::array()) : nlohmann::json::array();
    if (!users.is_array() || users.size() != 1 || !users[0].is_object() || !users[0].contains("localId") ||
        !users[0]["localId"].is_string() || users[0]["localId"].get<std::string>().empty())
        return std::nullopt;
    if (users[0].value("disabled", false))
        return std::nullopt;
    return users[0]["localId"].get<std::string>();
}

PairingReply PairingService::pair(std::string_view authorization, std::string_view contentType,
                                  std::string_view body) {
    const auto token = bearerToken(authorization);
    if (!token)
        return failure(401, kNotSignedIn, "no bearer token");
    std::optional<std::string> pcUser;
    try {
        pcUser = verifiedUser(*token);
    } catch (const std::exception& e) {
        return failure(503, kUnavailable, std::string("token check failed: ") + e.what());
    }
    if (!pcUser)
        return failure(401, kSignInInvalid, "token refused by the authentication emulator");

    if (!isJsonContentType(contentType))
        return failure(415, kNotJson, "pc=" + *pcUser + ": content type is not JSON");
    // Parses without throwing; invalid JSON comes back as a discarded value.
    const nlohmann::json request = nlohmann::json::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("code") ||
        !request["code"].is_string())
        return failure(400, kMalformed, "pc=" + *pcUser + ": body is not {\"code\": \"...\"}");
    const std::string code = request["code"].get<std::string>();
    if (!isSixDigits(code))
        return failure(400, kCodeFormat, "pc=" + *pcUser + ": code of " + maskedCode(code));

    if (const auto wait = limiter_.begin(*pcUser, AttemptLimiter::Clock::now())) {
        auto reply = failure(429, kTooManyAttempts, "pc=" + *pcUser + ": refused, too many failed attempts");
        // The wait is rounded up to whole seconds and is at least 1, so 1.2 s left gives
        // Retry-After 2.
        reply.retryAfterSeconds =
            std::max<int>(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(*wait).count()));
        return reply;
    }
    try {
        PairingReply reply = redeem(*pcUser, code);
        // Every reply of redeem other than 200, that is an unknown, used or expired code, counts
        // as a failed attempt.
        if (reply.status == 200)
            limiter_.succeeded(*pcUser);
        else
            limiter_.failed(*pcUser, AttemptLimiter::Clock::now());
        return reply;
    } catch (const std::exception& e) {
        // The code was neither accepted nor refused, so the attempt is closed without counting a
        // failure.
        limiter_.abandoned(*pcUser);
        // The store's messages name documents, and so the code: the log gets it masked.
        return failure(503, kUnavailable,
                       "pc=" + *pcUser + " code=" + maskedCode(code) +
                           ": document store failed: " + withoutCode(e.what(), code));
    }
}

PairingReply PairingService::redeem(const std::string& pcUser, const std::string& code) {
    const std::string note = "pc=" + pcUser + " code=" + maskedCode(code);
    const std::string codePath = "pairingCodes/" + code;
    const auto document = store_.get(codePath);
    if (!document)
        return failure(404, kUnknownCode, note + ": unknown");
    const nlohmann::json& fields = document->value("fields", nlohmann::json::object());
    const auto phoneUser = firestore::textField(fields, "userId");
    if (!phoneUser || phoneUser->empty())
        return failure(404, kUnknownCode, note + ": the code names no phone user");
    // The mere presence of usedBy marks the code as used, whatever its value.
    if (fields.contains("usedBy"))
        return failure(410, kUsedCode, note + ": already used");
    const auto expires = firestore::timestampField(fields, "expiresAt");
    const auto now = firestore::Timestamp::fromTimePoint(std::chrono::system_clock::now());
    // A code without a readable expiresAt counts as expired.
    if (!expires || *expires <= now)
        return failure(410, kExpiredCode, note + ": expired");

    // usedAt is in the update mask but gets its value only from the server-time transform.
    nlohmann::json useCode = {
        {"update",
         {{"name", store_.documentName(codePath)}, {"fields", {{"usedBy", firestore::stringValue(pcUser)}}}}},
        {"updateMask", {{"fieldPaths", {"usedBy", "usedAt"}}}},
        {"updateTransforms", {{{"fieldPath", "usedAt"}, {"setToServerValue", "REQUEST_TIME"}}}},
        // Fails when another request used the code since it was read.
        {"currentDocument", {{"updateTime", (*document)["updateTime"]}}},
    };
    // Without an update mask this write replaces the whole pairings document, so an earlier
    // pairing of the same PC user is overwritten.
    nlohmann::json recordPairing = {
        {"update",
         {{"name", store_.documentName("pairings/" + pcUser)},
          {"fields", {{"userId", firestore::stringValue(*phoneUser)}}}}},
        {"updateTransforms", {{{"fieldPath", "pairedAt"}, {"setToServerValue", "REQUEST_TIME"}}}},
    };
    try {
        // Both writes go in one commit, so either both happen or neither does.
        store_.commit(nlohmann::json::array({useCode, recordPairing}));
    } catch (const BackendError& e) {
        // A failed precondition means the code document changed after it was read, and not found
        // means it vanished. Any other refusal propagates to pair, which answers 503 and abandons
        // the attempt.
        if (e.status() == "FAILED_PRECONDITION" || e.status() == "NOT_FOUND")
            return failure(410, kUsedCode, note + ": used by a parallel request");
        throw;
    }
    return PairingReply{
        200, {{"userId", *phoneUser}}, std::nullopt, note + ": paired with phone user " + *phoneUser};
}

} // namespace tw::localbackend
