#pragma once

#include "tw/http/message.h"

namespace tw::http {

// Sends one request and waits for the whole response. Safe to call from any number of threads at
// once: each call opens its own connection (a fresh libcurl handle, or WinHTTP session, on Windows)
// and closes it before returning, whether the request succeeded or failed. Redirects are not
// followed: a 3xx response is returned like any other. Every status is a response, not an error.
//
// Throws, before any byte is sent:
//   UrlError         the URL is malformed, or is not https and not http to a loopback host;
//   tw::FormatError  the method or a header name or value is not valid on the wire, or the request
//                    sets a header the transport owns (Host, Content-Length, Transfer-Encoding).
// Throws TransportError when the exchange fails (refused, host not found, TLS, lost, timed out...).
//
// Blocking: never call it on the UI thread; the async layer runs it on a worker thread.
Response send(const Request& request);

} // namespace tw::http
