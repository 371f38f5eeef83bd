/*
 * Sends JSON requests to an emulator over HTTP and sorts the outcome three ways. A transport
 * failure or a non-JSON reply throws UnavailableError. Any other reply comes back as its status
 * plus the parsed body. throwUnlessOk then turns a non-2xx reply into a BackendError carrying the
 * store's status name, so callers run call() and then throwUnlessOk(), as FirestoreAdmin does.
 */
#include "tw/localbackend/rest_client.h"

#include "tw/localbackend/errors.h"

#include <httplib.h>

namespace tw::localbackend {

namespace {

// Applied separately to connecting, reading and writing.
constexpr time_t kTimeoutSeconds = 30;

// The error objects of both emulators: {"error": {"code", "message", "status"?}}, at times inside
// a one-element array.
std::pair<std::string, std::string> errorStatusAndMessage(const nlohmann::json& body) {
    const nlohmann::json* error = nullptr;
    if (body.is_object() && body.contains("error"))
        error = &body["error"];
    else if (body.is_array() && body.size() == 1 && body[0].is_object() && body[0].contains("error"))
        error = &body[0]["error"];
    if (error == nullptr || !error->is_object())
        return {"", body.is_null() ? "" : body.dump()};
    const std::string message = error->value("message", "");
    std::string status = error->value("status", "");
    if (status.empty()) {
        // The authentication emulator has no status name: its code leads the message ("CODE : detail").
        const std::string code = message.substr(0, message.find(" : "));
        if (!code.empty() && code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos)
            status = code;
    }
    return {status, message};
}

} // namespace

RestClient::RestClient(HostPort address) : address_(std::move(address)) {}

JsonReply RestClient::call(std::string_view method, const std::string& path, const nlohmann::json& body,
                           std::string_view bearer) const {
    // A fresh client is built per call, so no connection is kept between requests.
    httplib::Client client(address_.host, address_.port);
    client.set_connection_timeout(kTimeoutSeconds);
    client.set_read_timeout(kTimeoutSeconds);
    client.set_write_timeout(kTimeoutSeconds);

    httplib::Headers headers;
    if (!bearer.empty())
        headers.emplace("Authorization", "Bearer " + std::string(bearer));
    // A null body means no payload; GET sends none either way.
    const std::string payload = body.is_null() ? std::string() : body.dump();
    const char* contentType = "application/json";

    httplib::Result result{nullptr, httplib::Error::Unknown};
    if (method == "GET")
        result = client.Get(path, headers);
    else if (method == "POST")
        result = client.Post(path, headers, payload, contentType);
    else if (method == "PATCH")
        result = client.Patch(path, headers, payload, contentType);
    else if (method == "DELETE")
        result = client.Delete(path, headers, payload, contentType);
    else
        throw std::invalid_argument("unsupported method " + std::string(method));

    // No HTTP answer at all, such as a refused connection or a timeout. The error names the
    // method, address and path.
    if (!result)
        throw UnavailableError(std::string(method) + " " + address_.str() + path + ": " +
                               httplib::to_string(result.error()));
    JsonReply reply;
    reply.status = result->status;
    // An empty body leaves reply.body as JsonReply constructs it, so a reply without a body is not
    // a parse error.
    if (!result->body.empty()) {
        // Parses without exceptions; a failed parse shows as a discarded value.
        reply.body = nlohmann::json::parse(result->body, nullptr, false);
        if (reply.body.is_discarded()) {
            // Whatever answers here is not the emulator's REST interface.
            throw UnavailableError(std::string(method) + " " + address_.str() + path + ": status " +
                                   std::to_string(result->status) + " with a body that is not JSON");
        }
    }
    return reply;
}

// Builds a message such as "status 409 ALREADY_EXISTS: detail", leaving out the status name or the
// message when either is empty. Callers compare e.status() against names such as
// FAILED_PRECONDITION.
void throwUnlessOk(const JsonReply& reply) {
    if (reply.status >= 200 && reply.status < 300)
        return;
    auto [status, message] = errorStatusAndMessage(reply.body);
    throw BackendError(reply.status, status,
                       "status " + std::to_string(reply.status) + (status.empty() ? "" : " " + status) +
                           (message.empty() ? "" : ": " + message));
}

} // namespace tw::localbackend
