// Libraries that look like the toast library but are not usable: one of an older ABI version,
// one without most entry points.
#include "toast_service.h"

extern "C" {

TOAST_SERVICE_API uint32_t TOAST_SERVICE_CALL toast_service_abi_version(void) {
    return TOAST_SERVICE_ABI_VERSION + 1;
}

#ifndef INCOMPLETE
TOAST_SERVICE_API ToastServiceStatus TOAST_SERVICE_CALL toast_service_initialize(const ToastServiceIdentity*,
                                                                                 char**) {
    return TOAST_SERVICE_OK;
}
TOAST_SERVICE_API ToastServiceStatus TOAST_SERVICE_CALL toast_service_show(const ToastServiceToast*,
                                                                           ToastServiceShowDone, void*,
                                                                           char**) {
    return TOAST_SERVICE_OK;
}
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_service_shutdown(void) {}
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_service_release_text(char*) {}
#endif
}
