#pragma once

#include "tw/async/future.h"
#include "tw/toast/toast_client.h"
#include "tw/toast/toast_types.h"

namespace tw::toast {

// The toast service as the app calls it from its UI thread: ToastClient with Futures.
//
// Toasts reach the library in the order of the show calls, also when nobody waits for them: each
// call hands its toast over before it returns. Completions arrive as tasks on the UI thread.
class Toaster {
public:
    explicit Toaster(ToastClient& client) : client_(client) {}
    Toaster(const Toaster&) = delete;
    Toaster& operator=(const Toaster&) = delete;

    // The process-wide toaster over ToastClient::shared(); it lives until the process ends.
    static Toaster& shared();

    // Initialises the service with `identity`: true for yes, false for no. Fails with ToastError
    // when the library cannot be loaded or rejects the call. The call takes milliseconds and runs
    // on the UI thread; the Future completes as a task of its own.
    Future<bool> initialize(Identity identity);

    // Shows `toast`; completes once it was handed to the system. Fails with ToastError when the
    // service is not initialised (also after a no) or the system refused the toast.
    Future<void> show(Toast toast);

private:
    ToastClient& client_;
};

} // namespace tw::toast
