#pragma once

#include "tw/backend/native/backend_error.h"
#include "tw/http/message.h"

#include <chrono>
#include <string>
#include <string_view>

namespace tw::backend::native {

// One POST to the REST interface. `bearer`, when not null, is sent as "Authorization: Bearer ...".
// Every answer is returned, whatever its status; a request that gets none raises the transient
// BackendError of errorFromTransport(), and a URL the transport refuses a permanent one.
tw::http::Response post(BackendError::Service service, const std::string& url, const std::string& contentType,
                        std::string body, const std::string* bearer, std::chrono::milliseconds timeout);

// `text` with every byte but letters, digits and "-._~" percent-encoded: a URL's query value or
// a form field.
std::string percentEncoded(std::string_view text);

} // namespace tw::backend::native
