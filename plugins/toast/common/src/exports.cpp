// The C ABI of a toast library: every argument checked and copied, no exception let through.

#include "backend.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using namespace tw::toast_service;

// Hands out a malloc'd, zero-terminated copy that the receiver frees through
// toast_service_release_text. When allocation fails it answers null instead of throwing.
char* copyText(const std::string& text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Writes the reason only when the caller asked for one, and returns the status unchanged so each
// check can end with return fail(...).
ToastServiceStatus fail(char** error_text, ToastServiceStatus status, const std::string& why) {
    if (error_text)
        *error_text = copyText(why);
    return status;
}

// Reads a text argument; false when it is malformed.
bool readText(const ToastServiceText& text, std::string& out) {
    // A null pointer is accepted only as the empty text of size 0; a null pointer with any other
    // size is malformed.
    if (!text.data) {
        out.clear();
        return text.size == 0;
    }
    // The bytes are copied before they are checked, so nothing points into the caller's buffer
    // after the call returns.
    out.assign(text.data, text.size);
    return isUtf8(out);
}

template <typename Call>
ToastServiceStatus guarded(char** error_text, Call&& call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return fail(error_text, TOAST_SERVICE_INTERNAL_ERROR, "Out of memory");
    } catch (const std::exception& error) {
        return fail(error_text, TOAST_SERVICE_INTERNAL_ERROR, error.what());
    } catch (...) {
        return fail(error_text, TOAST_SERVICE_INTERNAL_ERROR, "Unknown failure in the toast service");
    }
}

} // namespace

extern "C" {

TOAST_SERVICE_API uint32_t TOAST_SERVICE_CALL toast_service_abi_version(void) {
    return TOAST_SERVICE_ABI_VERSION;
}

TOAST_SERVICE_API ToastServiceStatus TOAST_SERVICE_CALL
toast_service_initialize(const ToastServiceIdentity* identity, char** error_text) {
    return guarded(error_text, [&] {
        // A struct_size smaller than the one compiled here comes from an older caller whose struct
        // lacks fields that are read below.
        if (!identity || identity->struct_size < sizeof(ToastServiceIdentity))
            return fail(error_text, TOAST_SERVICE_INVALID_ARGUMENT,
                        "The identity is missing or of an older layout");
        Identity copy;
        if (!readText(identity->display_name, copy.displayName) ||
            !readText(identity->app_user_model_id, copy.appUserModelId) ||
            !readText(identity->activator_guid, copy.activatorGuid))
            return fail(error_text, TOAST_SERVICE_INVALID_ARGUMENT, "An identity text is not UTF-8");
        if (identity->icon_path) {
            copy.iconPath = identity->icon_path;
            if (!isUtf8(*copy.iconPath))
                return fail(error_text, TOAST_SERVICE_INVALID_ARGUMENT, "The icon path is not UTF-8");
        }
        // An identity of the wrong form is a no (DECLINED) rather than an invalid argument.
        if (auto why = checkIdentity(copy); !why.empty())
            return fail(error_text, TOAST_SERVICE_DECLINED, why);
        auto outcome = backend().initialize(copy);
        if (outcome.status != TOAST_SERVICE_OK)
            return fail(error_text, outcome.status, outcome.error);
        return TOAST_SERVICE_OK;
    });
}

TOAST_SERVICE_API ToastServiceStatus TOAST_SERVICE_CALL toast_service_show(const ToastServiceToast* toast,
                                                                           ToastServiceShowDone done,
                                                                           void* context, char** error_text) {
    return guarded(error_text, [&] {
        // Arguments are checked before initialisation, so a bad toast gets INVALID_ARGUMENT even
        // while the service is uninitialised.
        if (!toast || toast->struct_size < sizeof(ToastServiceToast) || !done)
            return fail(error_text, TOAST_SERVICE_INVALID_ARGUMENT, "The toast or its callback is missing");
        Toast copy;
        copy.id = toast->id;
        if (!readText(toast->title, copy.title))
            return fail(error_text, TOAST_SERVICE_INVALID_ARGUMENT, "The toast's title is not UTF-8");
        // A non-zero has_body makes the body present even when its text is empty.
        if (toast->has_body) {
            copy.body.emplace();
            if (!readText(toast->body, *copy.body))
                return fail(error_text, TOAST_SERVICE_INVALID_ARGUMENT, "The toast's body is not UTF-8");
        }
        if (!backend().initialized())
            return fail(error_text, TOAST_SERVICE_NOT_INITIALIZED, "The toast service is not initialised");
        // done and context are captured by value because the completion runs later on the
        // backend's thread. A failure reason is copied into a new text the receiver owns, and OK
        // passes null. If show throws, guarded reports INTERNAL_ERROR and done is not called.
        backend().show(std::move(copy), [done, context](Outcome outcome) {
            done(context, outcome.status,
                 outcome.status == TOAST_SERVICE_OK ? nullptr : copyText(outcome.error));
        });
        return TOAST_SERVICE_OK;
    });
}

TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_service_shutdown(void) {
    (void)guarded(nullptr, [] {
        backend().shutdown();
        return TOAST_SERVICE_OK;
    });
}

TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_service_release_text(char* text) {
    // Pairs with the malloc in copyText; free(nullptr) does nothing.
    std::free(text);
}

} // extern "C"
