/*
 * Turns failed answers from the two services into BackendError values with a dashed lower-case
 * code, a message and a severity that tells callers whether to retry, renew the token or give up.
 * errorFromResponse() reads the body's "error" object, takes the status or the code written into
 * the message, and falls back to a name derived from the HTTP status when the body names nothing.
 * errorFromTransport() covers requests that got no answer, always as transient.
 */
#include "tw/backend/native/backend_error.h"

#include <nlohmann/json.hpp>

namespace tw::backend::native {

namespace {

using nlohmann::json;

std::string serviceName(BackendError::Service service) {
    return service == BackendError::Service::Auth ? "auth" : "firestore";
}

// The document store's statuses by how a client treats them.
BackendError::Severity firestoreSeverity(std::string_view status, int httpStatus) {
    if (status == "UNAUTHENTICATED")
        return BackendError::Severity::Unauthenticated;
    if (status == "UNAVAILABLE" || status == "DEADLINE_EXCEEDED" || status == "RESOURCE_EXHAUSTED" ||
        status == "INTERNAL" || status == "ABORTED" || status == "UNKNOWN" || status == "CANCELLED")
        return BackendError::Severity::Transient;
    if (!status.empty())
        return BackendError::Severity::Permanent;
    if (httpStatus == 401)
        return BackendError::Severity::Unauthenticated;
    return httpStatus == 408 || httpStatus == 429 || httpStatus >= 500 ? BackendError::Severity::Transient
                                                                       : BackendError::Severity::Permanent;
}

// An auth code given with a status below 500 is permanent unless it is one of the three retryable
// codes: "INVALID_REFRESH_TOKEN" at 400 is permanent, while any code at 502 falls to the HTTP rule
// and is transient.
BackendError::Severity authSeverity(std::string_view code, int httpStatus) {
    if (code == "TOO_MANY_ATTEMPTS_TRY_LATER" || code == "INTERNAL_ERROR" || code == "QUOTA_EXCEEDED")
        return BackendError::Severity::Transient;
    if (!code.empty() && httpStatus < 500)
        return BackendError::Severity::Permanent;
    return httpStatus == 408 || httpStatus == 429 || httpStatus >= 500 ? BackendError::Severity::Transient
                                                                       : BackendError::Severity::Permanent;
}

// Only names the code and message when the body gave none; severity has already been chosen by
// then, so this table never changes it.
std::string statusName(int httpStatus) {
    switch (httpStatus) {
    case 400:
        return "INVALID_ARGUMENT";
    case 401:
        return "UNAUTHENTICATED";
    case 403:
        return "PERMISSION_DENIED";
    case 404:
        return "NOT_FOUND";
    case 409:
        return "ABORTED";
    case 429:
        return "RESOURCE_EXHAUSTED";
    case 501:
        return "UNIMPLEMENTED";
    case 503:
        return "UNAVAILABLE";
    case 504:
        return "DEADLINE_EXCEEDED";
    default:
        return httpStatus >= 500 ? "INTERNAL" : "UNKNOWN";
    }
}

// The error object is accepted at the top level or as the only element of an array, the form
// throwIfError wraps an element into; anything else gives null.
const json* errorObject(const json& body) {
    const json* candidate = &body;
    if (body.is_array() && body.size() == 1)
        candidate = &body[0];
    if (!candidate->is_object())
        return nullptr;
    auto it = candidate->find("error");
    return it != candidate->end() && it->is_object() ? &*it : nullptr;
}

} // namespace

BackendError::BackendError(Service service, std::string code, std::string message, Severity severity,
                           int httpStatus)
    : service_(service), code_(std::move(code)), message_(std::move(message)), severity_(severity),
      httpStatus_(httpStatus), text_("[" + serviceName(service) + "/" + code_ + "] " + message_) {}

// Underscores become dashes and only A to Z are lowered: "INVALID_REFRESH_TOKEN" becomes
// "invalid-refresh-token". Other bytes pass through unchanged.
std::string dashedCode(std::string_view upperSnakeCase) {
    std::string out;
    for (char c : upperSnakeCase)
        out.push_back(c == '_' ? '-' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    return out;
}

BackendError errorFromResponse(BackendError::Service service, int httpStatus, std::string_view body) {
    // Parsing without exceptions, so a body that is not JSON gives a discarded value and the HTTP
    // status alone shapes the error.
    const json parsed = json::parse(body.begin(), body.end(), nullptr, false);
    const json* error = parsed.is_discarded() ? nullptr : errorObject(parsed);
    std::string message;
    std::string status;
    if (error) {
        if (auto it = error->find("message"); it != error->end() && it->is_string())
            message = it->get<std::string>();
        if (auto it = error->find("status"); it != error->end() && it->is_string())
            status = it->get<std::string>();
    }
    if (service == BackendError::Service::Auth) {
        // The code is the part of the message before " : ", the rest its detail.
        std::string code;
        std::string detail;
        // "TOKEN_EXPIRED : detail" gives the code "TOKEN_EXPIRED" and the detail "detail"; a
        // message with no separator becomes the code whole, with an empty detail that is filled in
        // below.
        if (error && status.empty()) {
            const std::size_t separator = message.find(" : ");
            code = message.substr(0, separator);
            detail = separator == std::string::npos ? std::string() : message.substr(separator + 3);
        } else if (!status.empty()) {
            code = status;
            detail = message;
        }
        // Severity is chosen before the fallback name is filled in, so a derived name such as
        // "UNAVAILABLE" is never taken for a code the service sent.
        const BackendError::Severity severity = authSeverity(code, httpStatus);
        if (code.empty())
            code = statusName(httpStatus);
        if (detail.empty())
            detail = "The authentication service answered " + std::to_string(httpStatus) + " (" + code + ").";
        return BackendError(service, dashedCode(code), detail, severity, httpStatus);
    }
    const BackendError::Severity severity = firestoreSeverity(status, httpStatus);
    if (status.empty())
        status = statusName(httpStatus);
    if (message.empty())
        message = "The document store answered " + std::to_string(httpStatus) + " (" + status + ").";
    return BackendError(service, dashedCode(status), message, severity, httpStatus);
}

BackendError errorFromTransport(BackendError::Service service, const std::exception& failure) {
    return BackendError(service,
                        service == BackendError::Service::Auth ? "network-request-failed" : "unavailable",
                        failure.what(), BackendError::Severity::Transient);
}

} // namespace tw::backend::native
