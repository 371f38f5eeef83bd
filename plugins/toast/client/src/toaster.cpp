#include "tw/toast/toaster.h"

#include "tw/async/completer.h"
#include "tw/async/ui.h"

#include <memory>

namespace tw::toast {

Toaster& Toaster::shared() {
    static Toaster toaster(ToastClient::shared());
    return toaster;
}

Future<bool> Toaster::initialize(Identity identity) {
    co_return client_.initialize(identity);
}

Future<void> Toaster::show(Toast toast) {
    // ShowDone must be copyable and the completer belongs to the UI thread: the completion is
    // posted there, holding the completer through a shared pointer.
    auto completer = std::make_shared<Completer<void>>();
    Future<void> shown = completer->future();
    client_.show(toast, [completer](std::exception_ptr error) {
        postToUiThread([completer, error] {
            if (error)
                completer->completeError(error);
            else
                completer->complete();
        });
    });
    return shown;
}

} // namespace tw::toast
