#pragma once

#include "tw/localbackend/host_port.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tw::localbackend {

struct JsonReply {
    int status = 0;
    nlohmann::json body; // null when the body was empty
};

// JSON over plain HTTP to one emulator. Each call makes its own connection, so one client may be
// used from several threads. Transport failures and bodies that are not JSON throw UnavailableError;
// every HTTP status is returned as it came.
class RestClient {
public:
    explicit RestClient(HostPort address);

    // `body` is sent as JSON when it is not null; `bearer` as "Authorization: Bearer ..." when not empty.
    JsonReply call(std::string_view method, const std::string& path, const nlohmann::json& body = nullptr,
                   std::string_view bearer = {}) const;

    const HostPort& address() const { return address_; }

private:
    HostPort address_;
};

// Throws BackendError for a reply whose status is not 2xx, with the status name of its error object.
void throwUnlessOk(const JsonReply& reply);

} // namespace tw::localbackend
