/*
 * Exercises requestPairing end to end against local test servers. Each test points
 * TIDEWINK_PAIRING_URL at a server, or at an address that must be refused, and calls
 * requestPairing. It then drives the future with runUntilReady and reduces the result to an
 * Outcome, a kind and a text. Every test is table-driven. The tables cover the bytes the request
 * sends, how each status, body and charset ends, which endpoints the variable may name, and
 * transport failures. The Pairing fixture clears the variable when each test ends.
 */
#include "async_http_test.h"
#include "expect_error.h"
#include "pairing_outcome.h"
#include "services/pairing_request.h"
#include "test_server.h"
#include "tw/errors.h"
#include "tw/http/transport_error.h"
#include "tw/http/url.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using namespace tw::http;
using ::testing::HasSubstr;
using tidewink::requestPairing;
using tidewink::testing::appError;
using tidewink::testing::Outcome;
using tidewink::testing::outcomeOf;
using tidewink::testing::paired;
using tidewink::testing::setPairingUrl;
using tw::Future;
using tw::http::testserver::answering;
using tw::http::testserver::echoing;
using tw::http::testserver::expectError;
using tw::http::testserver::httpResponse;
using tw::http::testserver::TestServer;

struct Pairing : tw::http::testserver::AsyncHttpTest {
    // Clearing the variable here means a later test that never sets it reads the built-in
    // endpoint, not the last URL this test used.
    ~Pairing() override { setPairingUrl(""); }

    // One pairing through TIDEWINK_PAIRING_URL, as far as it goes.
    Outcome pair(const std::string& url, const std::string& code = "123456", const std::string& token = "t") {
        // The URL must be set before requestPairing, because the request reads the endpoint from
        // the variable. Refused endpoints therefore come back through the future as URL errors,
        // not as exceptions from this call.
        setPairingUrl(url);
        Future<std::string> future = requestPairing(code, token);
        // A request the loop could not finish becomes its own "unfinished" kind with empty text,
        // so get() is never reached on a future that is not ready.
        if (!runUntilReady(future))
            return {"unfinished", ""};
        return outcomeOf(future);
    }

    // url("") gives the bare scheme, host and port, the only form the endpoint check accepts; a
    // path would be refused as a URL error.
    Outcome pairWith(const TestServer& server) { return pair(server.url("")); }
};

TEST_F(Pairing, TheRequestArrivesAsTheServiceExpectsIt) {
    // The echoing server answers with the request itself. That answer has no "userId", so each
    // pairing ends in an app error, while the server keeps a record of what arrived.
    TestServer server(echoing());
    struct Case {
        std::string code;
        std::string token;
        std::string body;
    };
    const Case cases[] = {
        {"012345", "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1MSJ9.", R"({"code":"012345"})"},
        // Unchanged: no trimming, never a number, quotes and non-ASCII written as JSON writes them.
        {" 12 34\t", "t", "{\"code\":\" 12 34\\t\"}"},
        {"a\"b\\c \xC3\xBC", "t", "{\"code\":\"a\\\"b\\\\c \xC3\xBC\"}"},
        {"", "", R"({"code":""})"},
    };
    for (const Case& c : cases) {
        setPairingUrl(server.url(""));
        Future<std::string> future = requestPairing(c.code, c.token);
        ASSERT_TRUE(runUntilReady(future));
        EXPECT_THROW(future.get(), tw::Exception) << "the echo has no \"userId\"";
    }

    auto received = server.requests();
    // The server records one request per case, in order, so received[i] belongs to cases[i].
    ASSERT_EQ(received.size(), std::size(cases));
    for (std::size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(cases[i].body);
        EXPECT_EQ(received[i].method, "POST");
        EXPECT_EQ(received[i].target, "/");
        EXPECT_EQ(received[i].body, cases[i].body);
        // Raw bytes: the exact Content-Type, and "Bearer " keeps its blank when the token is empty.
        EXPECT_THAT(received[i].head, HasSubstr("\r\nContent-Type: application/json\r\n"));
        EXPECT_THAT(received[i].head, HasSubstr("\r\nAuthorization: Bearer " + cases[i].token + "\r\n"));
        // Collects the names of all headers except the two checked above. The set checks each name
        // once even when a header repeats.
        std::set<std::string> others;
        for (const Header& header : received[i].headers) {
            if (!headerNameEquals(header.name, "Content-Type") &&
                !headerNameEquals(header.name, "Authorization"))
                others.insert(header.name);
        }
        // Only the transport's own headers besides the two.
        for (const std::string& name : others) {
            EXPECT_TRUE(headerNameEquals(name, "Host") || headerNameEquals(name, "Content-Length") ||
                        headerNameEquals(name, "Connection"))
                << name;
        }
        // The length is the body's byte count, not its character count; for {"code":"012345"} that
        // is 17.
        EXPECT_EQ(findHeader(received[i].headers, "Content-Length"), std::to_string(cases[i].body.size()));
    }
}

TEST_F(Pairing, EachResponseEndsAsItsTableRowSays) {
    const Headers json = {{"Content-Type", "application/json"}};
    struct Case {
        int status;
        Headers headers;
        std::string body;
        Outcome outcome;
    };
    // Worked through the rows: status 200 with a string "userId" pairs, even when the string is
    // empty. Status 200 without one gives "Invalid response from server.". Any other status takes
    // "error" as the message, or "Unknown error." when it is missing or null. An "error" value
    // that already starts with "Exception: " is not trimmed. Wrong JSON types become type errors.
    // Unparsable bodies become format errors counted from byte 1: {"userId":"u1" is 14 bytes, so
    // the error lands at byte 15, one past the end.
    const Case cases[] = {
        {200, json, R"({"userId":"phone-user-1"})", paired("phone-user-1")},
        {200, json, R"({"userId":""})", paired("")},
        {200, json, R"({"userId":"u1","error":"ignored"})", paired("u1")},
        {200, json, R"({"userId":null})", appError("Invalid response from server.")},
        {200, json, R"({"error":"no user"})", appError("Invalid response from server.")},
        {200,
         json,
         R"({"userId":42})",
         {"type error", "Type error: expected a string for \"userId\", found a number"}},
        {200,
         json,
         R"(["u1"])",
         {"type error", "Type error: expected a JSON object for the pairing response, found an array"}},
        {200,
         json,
         R"("u1")",
         {"type error", "Type error: expected a JSON object for the pairing response, found a string"}},
        // Only exactly 200 is success, whatever the body.
        {201, json, R"({"userId":"u1"})", appError("Unknown error.")},
        {202, json, R"({"userId":null})", appError("Unknown error.")},
        {400, json, R"({"error":"Invalid or expired code."})", appError("Invalid or expired code.")},
        {429, json, R"({"error":"Too many attempts.","userId":"u1"})", appError("Too many attempts.")},
        {401, json, R"({"error":""})", appError("")},
        {403, json, R"({"error":"Exception: kept"})", appError("Exception: kept")},
        {500, json, "{}", appError("Unknown error.")},
        {502, json, R"({"error":null})", appError("Unknown error.")},
        {400,
         json,
         R"({"error":{"code":400}})",
         {"type error", "Type error: expected a string for \"error\", found an object"}},
        {400,
         json,
         R"({"error":true})",
         {"type error", "Type error: expected a string for \"error\", found a boolean"}},
        {500,
         json,
         "[]",
         {"type error", "Type error: expected a JSON object for the pairing response, found an array"}},
        {404,
         {{"Content-Type", "text/html"}},
         "<html><body>Not Found</body></html>",
         {"format error", "Format error: the response is not valid JSON (at byte 1)"}},
        {200, json, "", {"format error", "Format error: the response is not valid JSON (at byte 1)"}},
        {200,
         json,
         R"({"userId":"u1")",
         {"format error", "Format error: the response is not valid JSON (at byte 15)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        // A fresh server for each row, answering only that row's fixed response, so no row can see
        // another's answer.
        TestServer server(answering(httpResponse(c.status, c.headers, c.body)));
        EXPECT_EQ(pairWith(server), c.outcome);
    }
}

TEST_F(Pairing, TheBodyIsReadInTheCharsetOfItsContentType) {
    // The same error text twice: in Latin-1 the ü is the single byte 0xFC, in UTF-8 it is 0xC3
    // 0xBC. Both must decode to the one expected string.
    const std::string latin1 = "{\"error\":\"Ung\xFCltiger Code\"}";
    const std::string utf8 = "{\"error\":\"Ung\xC3\xBCltiger Code\"}";
    // Outcomes are compared in UTF-8, whatever charset the body arrived in.
    const Outcome umlaut = appError("Ung\xC3\xBCltiger Code");
    struct Case {
        const char* contentType; // null: none sent
        std::string body;
        Outcome outcome;
    };
    // {"error":"Ung is 13 bytes, so the ü starts at offset 13, counted from zero, in the
    // invalid-byte messages. Under text/plain the two UTF-8 bytes are read as two Latin-1
    // characters, each re-encoded as two UTF-8 bytes.
    const Case cases[] = {
        {"application/json; charset=ISO-8859-1", latin1, umlaut},
        {"text/plain; charset=latin1", latin1, umlaut},
        {"application/json", utf8, umlaut},
        {"application/problem+json", utf8, umlaut},
        {"text/plain; charset=\"utf-8\"", utf8, umlaut},
        // Anything else is ISO-8859-1: UTF-8 bytes then read as two characters each.
        {nullptr, latin1, umlaut},
        {"text/plain", utf8, appError("Ung\xC3\x83\xC2\xBCltiger Code")},
        {"application/json; charset=utf-16", latin1, umlaut},
        {"application/json",
         latin1,
         {"format error", "Format error: the response body is not valid UTF-8 (byte 0xFC at offset 13)"}},
        {"application/json; charset=us-ascii",
         utf8,
         {"format error", "Format error: the response body is not valid US-ASCII (byte 0xC3 at offset 13)"}},
        {"application/json; charset",
         utf8,
         {"format error", "Format error: malformed Content-Type: expected \"=\" after a parameter name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType ? c.contentType : "no Content-Type");
        Headers headers;
        if (c.contentType)
            headers.push_back({"Content-Type", c.contentType});
        // Status 400 makes the body's "error" text the message, so the decoded characters show up
        // directly in the outcome.
        TestServer server(answering(httpResponse(400, headers, c.body)));
        EXPECT_EQ(pairWith(server), c.outcome);
    }
}

TEST_F(Pairing, ATransportFailureIsTheClientsOwn) {
    // Nothing listens on this port, so the connection is refused. The failure keeps the
    // transport's own error kind and text, with the address in parentheses.
    const std::string port = std::to_string(testserver::closedPort());
    EXPECT_EQ(pair("http://127.0.0.1:" + port),
              (Outcome{"transport error", "Connection refused (127.0.0.1:" + port + ")"}));
}

TEST_F(Pairing, TheBuiltInEndpointIsHttpsAndNeverLeavesThisMachineUnconfigured) {
    const std::string builtIn(tidewink::builtInPairingEndpoint());
    // The built-in endpoint must pass its own check unchanged, and it is what pairingEndpoint
    // returns once the variable is cleared.
    EXPECT_EQ(tidewink::checkPairingEndpoint(builtIn), builtIn);
    EXPECT_TRUE(builtIn.starts_with("https://"));
    setPairingUrl("");
    EXPECT_EQ(tidewink::pairingEndpoint(), builtIn);
    // A ".invalid" host never resolves, so a build with that placeholder must fail at name lookup.
    // Builds with a real endpoint skip the lookup test to stay off the network.
    if (!builtIn.ends_with(".invalid"))
        GTEST_SKIP() << "built with a real endpoint";
    Url url = parseUrl(builtIn);
    EXPECT_EQ(pair(""), (Outcome{"transport error", "Host not found (" + url.host + ")"}));
}

TEST_F(Pairing, ThePairingUrlIsSchemeHostAndPortAloneAndPlainHttpOnlyToLoopback) {
    const std::string notAlone =
        "TIDEWINK_PAIRING_URL: Invalid URL: the pairing endpoint is a scheme, a host and a port alone, "
        "without a path or query";
    struct Case {
        std::string variable;
        std::string endpoint; // empty: refused with `error`
        std::string error;
    };
    const Case cases[] = {
        {"http://127.0.0.1:45811", "http://127.0.0.1:45811", ""},
        {"http://127.0.0.1:45811/", "http://127.0.0.1:45811", ""},
        {"http://localhost:8080", "http://localhost:8080", ""},
        {"http://[::1]:8080", "http://[::1]:8080", ""},
        {"https://pairing.example.com", "https://pairing.example.com", ""},
        {"http://pairing.example.com", "",
         "TIDEWINK_PAIRING_URL: Insecure connection refused: plain HTTP is allowed only to a loopback host "
         "(pairing.example.com:80)"},
        {"http://10.0.0.1:8080", "",
         "TIDEWINK_PAIRING_URL: Insecure connection refused: plain HTTP is allowed only to a loopback host "
         "(10.0.0.1:8080)"},
        {"ftp://127.0.0.1", "",
         "TIDEWINK_PAIRING_URL: Unsupported URL scheme \"ftp\": only https, or http to a loopback host"},
        {"127.0.0.1:45811", "", "TIDEWINK_PAIRING_URL: Invalid URL: no scheme"},
        {"http://127.0.0.1:45811/pair", "", notAlone},
        {"http://127.0.0.1:45811//", "", notAlone},
        {"http://127.0.0.1:45811?code=1", "", notAlone},
        {"http://127.0.0.1:45811#top", "", notAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        setPairingUrl(c.variable);
        if (c.endpoint.empty()) {
            // expectError checks both the exception type and its full message, including the
            // TIDEWINK_PAIRING_URL prefix.
            expectError<UrlError>([] { tidewink::pairingEndpoint(); }, c.error);
        } else {
            EXPECT_EQ(tidewink::pairingEndpoint(), c.endpoint);
        }
    }
}

TEST_F(Pairing, ARefusedEndpointFailsBeforeAnyByteIsSent) {
    TestServer server(
        answering(httpResponse(200, {{"Content-Type", "application/json"}}, R"({"userId":"u1"})")));
    const std::string port = std::to_string(server.port());
    // 127.1 reaches this server through the resolver, yet is no loopback name by the rule.
    EXPECT_EQ(
        pair("http://127.1:" + port),
        (Outcome{"URL error", "TIDEWINK_PAIRING_URL: Insecure connection refused: plain HTTP is allowed only "
                              "to a loopback host (127.1:" +
                                  port + ")"}));
    EXPECT_EQ(pair("http://127.0.0.1:" + port + "/pair").kind, "URL error");
    // No connection after the two refused pairings shows both checks run before any connection is
    // opened.
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(pair(server.url("")), paired("u1")) << "the same server, allowed";
}

} // namespace
