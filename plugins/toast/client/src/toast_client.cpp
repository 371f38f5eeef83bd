/*
 * Drives the toast library's C ABI for ToastClient. Library loads the module on the first
 * initialize, resolves every entry point, checks the ABI version, and calls shutdown when it goes.
 * show hands a heap-allocated PendingShow to the library as callback context, and completeShow
 * turns the library's status and text into a ToastError. Error texts the library hands out always
 * pass back through its own releaseText.
 */
#include "tw/toast/toast_client.h"

#include "shared_library.h"
#include "toast_service.h"

namespace tw::toast {
namespace {

// Any status not listed, including OK and DECLINED, maps to Internal; callers pass only statuses
// they have already treated as failures.
ToastError::Kind kindOf(ToastServiceStatus status) {
    switch (status) {
    case TOAST_SERVICE_NOT_INITIALIZED:
        return ToastError::Kind::NotInitialized;
    case TOAST_SERVICE_REFUSED:
        return ToastError::Kind::Refused;
    case TOAST_SERVICE_INVALID_ARGUMENT:
        return ToastError::Kind::InvalidArgument;
    default:
        return ToastError::Kind::Internal;
    }
}

// A non-owning pointer and length, valid only while `text` lives; both callers hold their strings
// for the whole native call.
ToastServiceText view(const std::string& text) {
    return {text.data(), text.size()};
}

} // namespace

// The loaded module and its typed entry points, resolved and checked once.
struct ToastClient::Library {
    // Members are initialised in declaration order, so `module` is loaded before any resolve uses
    // it. A missing entry point throws before the version is checked, and a throw here unloads the
    // module without calling shutdown.
    explicit Library(const std::string& name)
        : module(name), abiVersion(resolve<decltype(abiVersion)>("toast_service_abi_version")),
          initialize(resolve<decltype(initialize)>("toast_service_initialize")),
          show(resolve<decltype(show)>("toast_service_show")),
          shutdown(resolve<decltype(shutdown)>("toast_service_shutdown")),
          releaseText(resolve<decltype(releaseText)>("toast_service_release_text")) {
        if (auto version = abiVersion(); version != TOAST_SERVICE_ABI_VERSION)
            throw ToastError(ToastError::Kind::Unavailable, "The toast service library " + module.fileName() +
                                                                " speaks version " + std::to_string(version) +
                                                                ", this program version " +
                                                                std::to_string(TOAST_SERVICE_ABI_VERSION));
    }

    // Runs before `module` is destroyed, so the library is still loaded while it shuts down and
    // fails the toasts it still holds.
    ~Library() { shutdown(); }

    template <typename Pointer>
    Pointer resolve(const char* name) const {
        return reinterpret_cast<Pointer>(module.symbol(name));
    }

    // Takes over a text that the library handed out.
    std::string take(char* text) const {
        // A null text gets a fixed message; releaseText is called with whatever the library gave,
        // null included.
        std::string copy = text ? text : "The toast service failed without saying why";
        releaseText(text);
        return copy;
    }

    SharedLibrary module;
    decltype(&toast_service_abi_version) abiVersion;
    decltype(&toast_service_initialize) initialize;
    decltype(&toast_service_show) show;
    decltype(&toast_service_shutdown) shutdown;
    decltype(&toast_service_release_text) releaseText;
};

namespace {

// What travels through the library as the callback's context: freed by whoever completes it.
struct PendingShow {
    // A copy of the release function, so a completion needs nothing from Library.
    decltype(&toast_service_release_text) releaseText;
    ToastClient::ShowDone done;
};

// The unique_ptr takes ownership at once, so the context is freed after `done` runs, even when
// `done` throws.
void TOAST_SERVICE_CALL completeShow(void* context, ToastServiceStatus status, char* errorText) {
    std::unique_ptr<PendingShow> pending(static_cast<PendingShow*>(context));
    std::exception_ptr error;
    if (status != TOAST_SERVICE_OK) {
        std::string text = errorText ? errorText : "The toast was not shown";
        pending->releaseText(errorText);
        error = std::make_exception_ptr(ToastError(kindOf(status), text));
    }
    pending->done(error);
}

} // namespace

// Only the name is kept; nothing is loaded until initialize.
ToastClient::ToastClient(std::string library) : libraryFile_(std::move(library)) {}

ToastClient::~ToastClient() = default;

ToastClient& ToastClient::shared() {
    // Never destroyed: toasts may still be on their way while the process ends.
    static auto* client = new ToastClient;
    return *client;
}

// The library is loaded on the first call and kept after a no or a throw, so later calls retry on
// the same module.
bool ToastClient::initialize(const Identity& identity) {
    if (!library_)
        library_ = std::make_unique<Library>(libraryFile_);
    // The struct begins with its own size; an absent icon path is passed as null.
    ToastServiceIdentity native{sizeof(ToastServiceIdentity), view(identity.displayName),
                                view(identity.appUserModelId), view(identity.activatorGuid),
                                identity.iconPath ? identity.iconPath->c_str() : nullptr};
    char* errorText = nullptr;
    auto status = library_->initialize(&native, &errorText);
    // Yes and no both return normally, with any text released; every other status throws with the
    // library's text.
    if (status == TOAST_SERVICE_OK || status == TOAST_SERVICE_DECLINED) {
        library_->releaseText(errorText);
        return status == TOAST_SERVICE_OK;
    }
    throw ToastError(kindOf(status), library_->take(errorText));
}

// Without a loaded library, `done` runs on the caller's thread before show returns.
void ToastClient::show(const Toast& toast, ShowDone done) {
    if (!library_) {
        done(std::make_exception_ptr(
            ToastError(ToastError::Kind::NotInitialized, "The toast service is not initialised")));
        return;
    }
    ToastServiceToast native{sizeof(ToastServiceToast), toast.id, view(toast.title), toast.body.has_value(),
                             toast.body ? view(*toast.body) : ToastServiceText{}};
    auto pending = std::make_unique<PendingShow>(PendingShow{library_->releaseText, std::move(done)});
    char* errorText = nullptr;
    // On OK the library's callback owns `pending`; on any other status `done` runs here on the
    // caller's thread, and `pending` is freed on return.
    auto status = library_->show(&native, completeShow, pending.get(), &errorText);
    if (status == TOAST_SERVICE_OK) {
        pending.release(); // the library's callback owns it now
        return;
    }
    auto error = std::make_exception_ptr(ToastError(kindOf(status), library_->take(errorText)));
    pending->done(error);
}

} // namespace tw::toast
