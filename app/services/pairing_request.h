#pragma once

#include "tw/async/future.h"
#include "tw/http/message.h"

#include <string>
#include <string_view>

// The pairing request: the POST that turns the 6-digit code the phone app shows into the id of the
// phone app's user. FirestoreService::pairDevice is this, run with the app's id token.
namespace tidewink {

// Points pairing requests at another endpoint, such as the local backend's pairing service:
// "http://127.0.0.1:45811". Plain HTTP is accepted only to a loopback host.
inline constexpr const char* pairingUrlVariable = "TIDEWINK_PAIRING_URL";

// The endpoint built into the program (the build setting TIDEWINK_PAIRING_ENDPOINT): an https URL
// of scheme and host alone.
std::string_view builtInPairingEndpoint();

// Checks an endpoint: "scheme://host[:port]" with nothing after it but an optional "/"; https, or
// http to a loopback host. Returns it without the "/". Throws tw::http::UrlError:
//   "Invalid URL: the pairing endpoint is a scheme, a host and a port alone, without a path or query"
//   and parseAllowedUrl's texts ("Insecure connection refused: ...", "Unsupported URL scheme ...").
std::string checkPairingEndpoint(std::string_view url);

// The endpoint pairing requests go to, read at each call: TIDEWINK_PAIRING_URL when it is set and
// not empty, else the built-in one. A refused variable throws checkPairingEndpoint's UrlError with
// the variable's name in front: "TIDEWINK_PAIRING_URL: Insecure connection refused: ...".
std::string pairingEndpoint();

// The request, exactly so: POST to "/" of `endpoint`, the headers "Content-Type: application/json"
// and "Authorization: Bearer <idToken>" (a blank after "Bearer" also for an empty token), and the
// body {"code":"<code>"} without whitespace, the code unchanged as a JSON string. Throws
// tw::FormatError when the code is not valid UTF-8.
tw::http::Request pairingRequest(std::string_view endpoint, const std::string& code,
                                 const std::string& idToken);

// The paired user's id out of the service's response, or the failure the response stands for:
//   body not readable as text (decodeBodyText) or not JSON     tw::FormatError
//   a JSON value that is not an object                          tw::TypeError
//   status exactly 200: "userId" a string                       that string, an empty one included
//                       "userId" null or absent                 tw::Exception "Invalid response from server."
//   any other status:   "error" a string                        tw::Exception with that message
//                       "error" null or absent                  tw::Exception "Unknown error."
//   "userId" or "error" of another type                         tw::TypeError
std::string readPairingResponse(const tw::http::Response& response);

// Sends one pairing request to pairingEndpoint() on a worker thread and completes, on the UI thread,
// with the paired user's id. Fails with the endpoint's UrlError (before any byte is sent), the HTTP
// client's errors, or readPairingResponse's. Each call has its own connection; no time-out of its
// own, no second attempt. UI thread.
tw::Future<std::string> requestPairing(std::string code, std::string idToken);

} // namespace tidewink
