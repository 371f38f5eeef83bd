#pragma once

// What a toast library implements behind the C ABI. The exported functions (exports.cpp) check
// and copy their arguments, keep exceptions inside, and call the one backend of the library.

#include "toast_service.h"
#include "tw/toast/toast_types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tw::toast_service {

using toast::Identity;
using toast::Toast;

struct Outcome {
    ToastServiceStatus status = TOAST_SERVICE_OK;
    std::string error; // empty when status is TOAST_SERVICE_OK

    static Outcome ok() { return {}; }
};

// Called exactly once per queued toast, on the backend's thread.
using Completion = std::function<void(Outcome)>;

class Backend {
public:
    virtual ~Backend() = default;

    // Answers TOAST_SERVICE_OK or TOAST_SERVICE_DECLINED (with the reason). The identity has
    // passed checkIdentity already.
    virtual Outcome initialize(const Identity& identity) = 0;
    virtual bool initialized() const = 0;
    // Queues the toast; only called while initialised. Throws on failure to queue.
    virtual void show(Toast toast, Completion done) = 0;
    virtual void shutdown() = 0;
};

// The library's one backend, defined by each library.
Backend& backend();

// Empty when `identity` has the form the ABI requires, otherwise why not.
std::string checkIdentity(const Identity& identity);

bool isUtf8(std::string_view text);

} // namespace tw::toast_service
