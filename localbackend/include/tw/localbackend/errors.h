#pragma once

#include <stdexcept>
#include <string>

namespace tw::localbackend {

// The emulator could not be reached, or it answered with something that is not its REST interface.
class UnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The emulator answered with one of its error objects.
class BackendError : public std::runtime_error {
public:
    BackendError(int httpStatus, std::string status, const std::string& message)
        : std::runtime_error(message), httpStatus_(httpStatus), status_(std::move(status)) {}

    int httpStatus() const { return httpStatus_; }
    // The error's status name ("NOT_FOUND", "FAILED_PRECONDITION"...), or for the authentication
    // emulator the code before " : " in its message ("INVALID_ID_TOKEN").
    const std::string& status() const { return status_; }

private:
    int httpStatus_;
    std::string status_;
};

} // namespace tw::localbackend
