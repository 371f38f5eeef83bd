/*
 * Provides percent-encoding of text for URLs and a POST helper for the REST calls. The helper
 * turns the HTTP layer's exceptions into BackendError: transport failures are mapped by
 * errorFromTransport, and a bad URL or a refused header value becomes a permanent invalid-argument
 * error for the given service.
 */
#include "tw/backend/native/rest.h"

#include "tw/errors.h"
#include "tw/http/client.h"
#include "tw/http/transport_error.h"
#include "tw/http/url.h"

namespace tw::backend::native {

std::string percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Only unreserved URI characters pass unchanged. Every other byte, including each byte of
        // a multi-byte UTF-8 character, becomes %XX: a space gives %20 and é gives %C3%A9.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high and low four bits each index the table, which gives upper-case hex digits.
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

tw::http::Response post(BackendError::Service service, const std::string& url, const std::string& contentType,
                        std::string body, const std::string* bearer, std::chrono::milliseconds timeout) {
    tw::http::Request request;
    request.method = "POST";
    request.url = url;
    request.headers.push_back({"Content-Type", contentType});
    // A null bearer sends the request without an Authorization header.
    if (bearer)
        request.headers.push_back({"Authorization", "Bearer " + *bearer});
    request.body = std::move(body);
    request.timeout = timeout;
    try {
        return tw::http::send(request);
    } catch (const tw::http::TransportError& error) {
        throw errorFromTransport(service, error);
    } catch (const tw::http::UrlError& error) {
        throw BackendError(service, "invalid-argument", error.what(), BackendError::Severity::Permanent);
    } catch (const tw::FormatError& error) {
        // A header value the transport refuses: a token with a line break, say. Its text names
        // the header, never its value.
        throw BackendError(service, "invalid-argument", error.what(), BackendError::Severity::Permanent);
    }
}

} // namespace tw::backend::native
