/*
 * Handles the pairing HTTP exchange. pairingEndpoint takes the endpoint from an environment
 * variable or the built-in value and requires scheme, host and port alone. pairingRequest posts
 * the code as JSON with the id token as a bearer credential, and readPairingResponse turns the
 * JSON answer into the user id or an exception. requestPairing runs these in that order and awaits
 * only the send.
 */
#include "services/pairing_request.h"

#include "tw/errors.h"
#include "tw/http/async_client.h"
#include "tw/http/body_text.h"
#include "tw/http/url.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#ifndef TIDEWINK_PAIRING_ENDPOINT
#error "TIDEWINK_PAIRING_ENDPOINT is set by the build (app/CMakeLists.txt)"
#endif

namespace tidewink {

namespace {

using nlohmann::json;

// Names a JSON kind for error texts; the three number kinds share one name.
std::string_view describe(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "an array";
    case json::value_t::string:
        return "a string";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    default:
        return "another value";
    }
}

json parseResponseText(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& error) {
        // The reader's own text quotes what it read; the body stays out of error texts.
        throw tw::FormatError("the response is not valid JSON (at byte " + std::to_string(error.byte) + ")");
    }
}

// The member `name` as a text, or nothing when it is null or absent.
const std::string* optionalText(const json& object, const char* name) {
    auto member = object.find(name);
    if (member == object.end() || member->is_null())
        return nullptr;
    if (!member->is_string())
        throw tw::TypeError::unexpected("a string", describe(*member), std::string("\"") + name + "\"");
    // The pointer refers into object, so it is valid only while the caller's JSON value lives.
    return &member->get_ref<const std::string&>();
}

} // namespace

std::string_view builtInPairingEndpoint() {
    return TIDEWINK_PAIRING_ENDPOINT;
}

std::string checkPairingEndpoint(std::string_view url) {
    tw::http::parseAllowedUrl(url);
    std::string_view endpoint = url;
    if (endpoint.ends_with('/'))
        endpoint.remove_suffix(1);
    // Without a "//" the search runs over the whole text.
    std::size_t authority = endpoint.find("//");
    if (endpoint.find_first_of("/?#", authority == std::string_view::npos ? 0 : authority + 2) !=
        std::string_view::npos)
        throw tw::http::UrlError("Invalid URL: the pairing endpoint is a scheme, a host and a port alone, "
                                 "without a path or query");
    return std::string(endpoint);
}

std::string pairingEndpoint() {
    const char* configured = std::getenv(pairingUrlVariable);
    // An unset or empty variable falls back to the built-in endpoint, whose errors carry no
    // variable prefix.
    if (!configured || !*configured)
        return checkPairingEndpoint(builtInPairingEndpoint());
    try {
        return checkPairingEndpoint(configured);
    } catch (const tw::http::UrlError& error) {
        // Prefixes the variable's name, so the message says where the bad URL came from.
        throw tw::http::UrlError(std::string(pairingUrlVariable) + ": " + error.what());
    }
}

tw::http::Request pairingRequest(std::string_view endpoint, const std::string& code,
                                 const std::string& idToken) {
    tw::http::Request request;
    request.method = "POST";
    // Puts back the slash that checkPairingEndpoint removed, so the request always goes to the
    // root path.
    request.url = std::string(endpoint) + "/";
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + idToken}};
    try {
        // dump throws type_error for a string that is not valid UTF-8; it is turned into a
        // FormatError here.
        request.body = json{{"code", code}}.dump();
    } catch (const json::type_error&) {
        throw tw::FormatError("the pairing code is not valid UTF-8");
    }
    return request;
}

std::string readPairingResponse(const tw::http::Response& response) {
    // The body is parsed before the status is looked at, so a non-JSON answer fails with
    // FormatError whatever its status.
    const json value = parseResponseText(tw::http::decodeBodyText(response));
    if (!value.is_object())
        throw tw::TypeError::unexpected("a JSON object", describe(value), "the pairing response");
    // Only status 200 counts as success, and then a missing or null userId throws too; any other
    // status raises the error member's text, or a fixed text without it.
    if (response.status == 200) {
        if (const std::string* userId = optionalText(value, "userId"))
            return *userId;
        throw tw::Exception("Invalid response from server.");
    }
    if (const std::string* message = optionalText(value, "error"))
        throw tw::Exception(*message);
    throw tw::Exception("Unknown error.");
}

tw::Future<std::string> requestPairing(std::string code, std::string idToken) {
    tw::http::Request request = pairingRequest(pairingEndpoint(), code, idToken);
    tw::http::Response response = co_await tw::http::sendAsync(std::move(request));
    co_return readPairingResponse(response);
}

} // namespace tidewink
