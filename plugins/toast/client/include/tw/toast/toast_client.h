#pragma once

#include "tw/toast/toast_types.h"

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tw::toast {

// The file name of the native toast library without prefix or suffix: toast_service.dll on
// Windows, libtoast_service.so (the recording stand-in) elsewhere.
inline constexpr std::string_view libraryName = "toast_service";

// A failure of the toast service: the library could not be loaded, or it refused a call.
class ToastError : public std::runtime_error {
public:
    enum class Kind { Unavailable, NotInitialized, Refused, InvalidArgument, Internal };

    ToastError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// The app side of the toast service: loads the native library by name from the program's own
// folder (never from the search path) at the first initialize, and speaks its C ABI.
//
// Call it from one thread (the app's UI thread). Nothing here waits for the desktop shell.
class ToastClient {
public:
    // Called once per show with null on success or the ToastError. It runs on the library's
    // thread when the library took the toast, else on the caller's thread before show returns.
    using ShowDone = std::function<void(std::exception_ptr)>;

    explicit ToastClient(std::string library = std::string(libraryName));
    // Shuts the service down (toasts not yet handed over fail) and unloads the library.
    ~ToastClient();
    ToastClient(const ToastClient&) = delete;
    ToastClient& operator=(const ToastClient&) = delete;

    // The process-wide client; it lives until the process ends.
    static ToastClient& shared();

    // Loads the library if needed and initialises the service: true when it answered yes, false
    // when no. Throws ToastError when the library or one of its entry points is missing, its
    // version differs, or it rejects the call.
    bool initialize(const Identity& identity);

    // Hands the toast to the library, which shows it after every earlier one, and returns at once.
    // Fails (through `done`) when the service is not initialised or the system refuses the toast.
    void show(const Toast& toast, ShowDone done);

private:
    struct Library;

    std::string libraryFile_;
    std::unique_ptr<Library> library_;
};

} // namespace tw::toast
