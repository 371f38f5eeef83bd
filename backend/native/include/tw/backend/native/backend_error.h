#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tw::backend::native {

// A failure reported by the backend, or a request that never got an answer, as the client hands it
// on. Its texts never hold a token, a request body or a query string.
class BackendError : public std::exception {
public:
    enum class Service { Auth, Firestore };
    // Transient failures are retried by the listener; permanent ones end it.
    enum class Severity { Transient, Unauthenticated, Permanent };

    BackendError(Service service, std::string code, std::string message, Severity severity,
                 int httpStatus = 0);

    Service service() const noexcept { return service_; }
    // Lower case with dashes: "permission-denied", "failed-precondition", "invalid-refresh-token",
    // "network-request-failed", "unavailable", ...
    const std::string& code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }
    Severity severity() const noexcept { return severity_; }
    int httpStatus() const noexcept { return httpStatus_; }
    // "[auth/code] message" or "[firestore/code] message".
    const char* what() const noexcept override { return text_.c_str(); }

private:
    Service service_;
    std::string code_;
    std::string message_;
    Severity severity_;
    int httpStatus_;
    std::string text_;
};

// "PERMISSION_DENIED" gives "permission-denied".
std::string dashedCode(std::string_view upperSnakeCase);

// The error of a failed answer, from either error-body shape of the REST interface:
//   authentication:  {"error": {"code": 400, "message": "CODE : detail", "errors": [...]}}
//   document store:  {"error": {"code": 403, "message": "...", "status": "PERMISSION_DENIED"}}
// each also as the one element of an array. A body of neither shape (a proxy's page, nothing)
// gives an error named after the HTTP status.
BackendError errorFromResponse(BackendError::Service service, int httpStatus, std::string_view body);

// The error for a request that got no answer (refused, lost, timed out...): transient, code
// "unavailable" for the document store and "network-request-failed" for authentication.
BackendError errorFromTransport(BackendError::Service service, const std::exception& failure);

} // namespace tw::backend::native
