/*
 * Tests the blocking HTTP client's send against local TestServer instances that record each
 * request together with its raw head. The tests check that method, target, headers and body arrive
 * exactly as given, in order, with only connection headers added. Responses must return with their
 * status, repeated headers and binary or chunked bodies intact, and redirects are not followed.
 * Each failure must become a TransportError of the expected kind, or a UrlError or FormatError
 * before anything is sent. Their messages name the host and port but not the path or query.
 */
#include "expect_error.h"
#include "test_server.h"
#include "tw/errors.h"
#include "tw/http/body_text.h"
#include "tw/http/client.h"
#include "tw/http/transport_error.h"
#include "tw/http/url.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

using namespace tw::http;
using ::testing::HasSubstr;
using ::testing::Not;
using tw::http::testserver::answering;
using tw::http::testserver::Connection;
using tw::http::testserver::echoing;
using tw::http::testserver::expectError;
using tw::http::testserver::httpResponse;
using tw::http::testserver::TestServer;
using Kind = TransportError::Kind;

// Headers the transports may add for the connection itself; anything else must come from the caller.
const std::set<std::string> kTransportHeaders{"host", "content-length", "connection"};

// Returns the names of received headers the caller did not send, lowercased so they compare with
// the all-lowercase kTransportHeaders; the set also drops duplicates.
std::set<std::string> addedHeaderNames(const testserver::ReceivedRequest& received, const Request& sent) {
    std::set<std::string> added;
    for (const Header& header : received.headers) {
        if (!findHeader(sent.headers, header.name)) {
            std::string lower;
            for (char c : header.name)
                lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            added.insert(lower);
        }
    }
    return added;
}

// The defaults give a bodiless GET with no headers.
Request requestTo(std::string url, std::string method = "GET", std::string body = {}, Headers headers = {}) {
    Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers = std::move(headers);
    return request;
}

// The transport error a request ends with; a response instead fails the test.
TransportError sendFailing(const Request& request) {
    // If send returns a response, the test fails, and an error of kind Other with the text
    // "(none)" is returned; callers' checks of kind and text then fail too.
    try {
        Response response = send(request);
        ADD_FAILURE() << "got a response: status " << response.status << ", " << response.body.size()
                      << " bytes";
    } catch (const TransportError& error) {
        return error;
    }
    return TransportError(Kind::Other, "(none)");
}

TEST(HttpClient, ThePairingRequestArrivesExactlyAsSent) {
    TestServer server(
        answering(httpResponse(200, {{"Content-Type", "application/json"}}, "{\"userId\":\"u1\"}")));
    Request request;
    request.method = "POST";
    request.url = server.url("/pair?src=desk");
    // "Bearer " keeps its trailing blank, so the client must send values untrimmed.
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer "}};
    request.body = "{\"code\":\"012345\"}";

    Response response = send(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(decodeBodyText(response), "{\"userId\":\"u1\"}");

    auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/pair?src=desk");
    EXPECT_EQ(received[0].body, request.body);
    // Raw bytes: the blank after "Bearer" is on the wire, the Content-Type has no charset added.
    EXPECT_THAT(received[0].head, HasSubstr("\r\nContent-Type: application/json\r\n"));
    EXPECT_THAT(received[0].head, HasSubstr("\r\nAuthorization: Bearer \r\n"));
    // 17 is the byte length of the body {"code":"012345"}, counted with its braces and quotes.
    EXPECT_EQ(findHeader(received[0].headers, "Content-Length"), "17");
    // Any added header beyond Host, Content-Length and Connection fails the test.
    for (const std::string& name : addedHeaderNames(received[0], request))
        EXPECT_TRUE(kTransportHeaders.contains(name)) << "the client added " << name;
}

TEST(HttpClient, MethodsAndHeadersGoOutInOrder) {
    TestServer server(answering(httpResponse(204, {}, "")));
    for (const char* method : {"GET", "DELETE", "POST", "PUT", "PATCH"}) {
        Request request;
        request.method = method;
        request.url = server.url("/m");
        // Covers caller order, a repeated name and an empty value in one request.
        request.headers = {
            {"X-First", "1"}, {"Accept", "text/plain"}, {"X-Dup", "a"}, {"X-Dup", "b"}, {"X-Empty", ""}};
        EXPECT_EQ(send(request).status, 204);
    }
    auto received = server.requests();
    ASSERT_EQ(received.size(), 5u);
    const char* methods[] = {"GET", "DELETE", "POST", "PUT", "PATCH"};
    for (std::size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(methods[i]);
        EXPECT_EQ(received[i].method, methods[i]);
        EXPECT_THAT(received[i].head, HasSubstr("\r\nX-First: 1\r\nAccept: text/plain\r\n"));
        EXPECT_THAT(received[i].head, HasSubstr("\r\nX-Dup: a\r\nX-Dup: b\r\n"));
        EXPECT_EQ(findHeader(received[i].headers, "X-Empty"), "");
        // The client may not add a User-Agent of its own.
        EXPECT_THAT(received[i].head, Not(HasSubstr("User-Agent")));
        // Bodiless GET and DELETE say nothing of a length; an empty POST, PUT or PATCH says zero.
        bool sendsBody = i >= 2;
        EXPECT_EQ(findHeader(received[i].headers, "Content-Length").has_value(), sendsBody);
        if (sendsBody) {
            EXPECT_EQ(findHeader(received[i].headers, "Content-Length"), "0");
        }
    }
}

TEST(HttpClient, ReturnsStatusHeadersAndBodyAsReceived) {
    std::string binary;
    for (int b = 0; b < 256; ++b)
        binary.push_back(static_cast<char>(b));
    TestServer server(answering(httpResponse(418,
                                             {{"X-Single", "one"},
                                              {"x-multi", "1"},
                                              {"X-Multi", "2"},
                                              {"Content-Type", "application/octet-stream"}},
                                             binary)));
    Response response = send(requestTo(server.url()));
    EXPECT_EQ(response.status, 418);
    EXPECT_EQ(response.header("x-single"), "one");
    // With a header repeated, header() is expected to give the first value, "1", whichever case is
    // asked for.
    EXPECT_EQ(response.header("X-MULTI"), "1");
    EXPECT_FALSE(response.header("X-Missing"));
    std::vector<std::string> multi;
    for (const Header& header : response.headers) {
        if (headerNameEquals(header.name, "x-multi"))
            multi.push_back(header.value);
    }
    // Both repeated values stay in the headers list, in the order received.
    EXPECT_EQ(multi, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(response.body, binary);
}

TEST(HttpClient, NonAsciiBinaryAndLargeBodiesTravelUnchanged) {
    TestServer server(echoing());
    std::string binary = "Gr\xC3\xBC\xC3\x9F"
                         "e \xE2\x82\xAC";
    // The explicit length of 7 keeps the leading NUL, which a string built from a char pointer
    // would stop at; the CRLF CRLF inside must not end anything.
    binary += std::string("\0\x01\xFF\r\n\r\n", 7);
    // Eight MiB filled by a formula, so the bytes vary along the body: at i = 1000, (131000 + 1) &
    // 0xFF gives 185.
    std::string large(8 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    for (const std::string* body : {&binary, &large}) {
        Response response = send(requestTo(server.url("/echo"), "POST", *body));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body.size(), body->size());
        // EXPECT_TRUE over == keeps a failure from printing both 8 MiB bodies.
        EXPECT_TRUE(response.body == *body);
    }
}

TEST(HttpClient, ReadsChunkedBodies) {
    // Chunks of 4 and 5 bytes, ended by a zero-size chunk, must be joined into "Wikipedia".
    TestServer server(answering("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n"));
    EXPECT_EQ(send(requestTo(server.url())).body, "Wikipedia");
}

TEST(HttpClient, RedirectsAreReturnedNotFollowed) {
    TestServer server(answering(httpResponse(302, {{"Location", "/elsewhere"}}, "moved")));
    Response response = send(requestTo(server.url("/here")));
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("Location"), "/elsewhere");
    // One recorded request shows the Location was never fetched.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, ConcurrentRequestsAreIndependent) {
    TestServer server(echoing());
    std::vector<std::string> bodies(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // Each thread writes only its own element, and all are joined before any is read, so no
        // lock is needed.
        threads.emplace_back(
            [&, i] { bodies[i] = send(requestTo(server.url("/echo"), "POST", std::to_string(i))).body; });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(bodies[i], std::to_string(i));
}

TEST(HttpClient, IPv6Loopback) {
    // The test is skipped where ::1 cannot be used.
    if (!TestServer::ipv6Available())
        GTEST_SKIP() << "no ::1 on this machine";
    TestServer server(answering(httpResponse(200, {}, "six")), true);
    EXPECT_EQ(send(requestTo(server.url("/v6"))).body, "six");
}

TEST(HttpClient, ConnectionRefusedNamesTheAddress) {
    std::uint16_t port = testserver::closedPort();
    TransportError error =
        sendFailing(requestTo("http://127.0.0.1:" + std::to_string(port) + "/x?token=secret"));
    EXPECT_EQ(error.kind(), Kind::Refused);
    EXPECT_EQ(std::string(error.what()), "Connection refused (127.0.0.1:" + std::to_string(port) + ")");
}

TEST(HttpClient, InvalidNamesAreNotResolved) {
    // .invalid is a top-level domain reserved never to resolve.
    TransportError error = sendFailing(requestTo("https://pairing.nowhere.invalid/x?token=secret"));
    EXPECT_EQ(error.kind(), Kind::NameNotResolved);
    EXPECT_STREQ(error.what(), "Host not found (pairing.nowhere.invalid)");
}

TEST(HttpClient, ConnectionCutMidResponseIsLost) {
    // The head promises more than arrives, and the connection ends: orderly or with a reset.
    struct Cut {
        const char* name;
        std::string sent;
        bool reset;
    };
    const std::string lengthHead = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    // Marked maybe_unused because on Windows only the two length cuts are used.
    [[maybe_unused]] const std::string chunkedHead =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000\r\n";
    // Each length cut sends 5000 of the 100000 promised bytes and then either closes or resets.
    std::vector<Cut> cuts = {
        {"length, closed", lengthHead + std::string(5000, 'x'), false},
        {"length, reset", lengthHead + std::string(5000, 'x'), true},
    };
#ifndef _WIN32
    // WinHTTP reports a close without any answer as an invalid response, and Wine's ends a cut
    // chunked body or head quietly, as if complete; its interface cannot tell (see the README).
    cuts.push_back({"nothing, closed", "", false});
    cuts.push_back({"chunked, closed", chunkedHead + std::string(100, 'x'), false});
    cuts.push_back({"head, closed", "HTTP/1.1 200 OK\r\nContent-", false});
#endif
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        // cut is captured by reference; the server lives only within this iteration, so the row
        // outlives it.
        TestServer server([&cut](Connection& connection) {
            if (!connection.readRequest())
                return;
            connection.send(cut.sent);
            if (cut.reset)
                connection.reset();
        });
        TransportError error = sendFailing(requestTo(server.url("/cut")));
        EXPECT_EQ(error.kind(), Kind::ConnectionLost);
        EXPECT_EQ(std::string(error.what()),
                  "Connection lost (127.0.0.1:" + std::to_string(server.port()) + ")");
    }
}

TEST(HttpClient, HttpsToAPlainPortIsATlsFailure) {
    TestServer server([](Connection& connection) {
        // Reads whatever the TLS client sends first and answers in plain HTTP, which no handshake
        // can accept.
        connection.readSome(); // the client's hello
        connection.send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    TransportError error = sendFailing(requestTo(server.url("/", "https")));
    EXPECT_EQ(error.kind(), Kind::TlsFailure);
    EXPECT_EQ(std::string(error.what()),
              "Secure connection failed (127.0.0.1:" + std::to_string(server.port()) + ")");
}

TEST(HttpClient, ATimeoutEndsARequestThatGetsNoAnswer) {
    TestServer server([](Connection& connection) {
        connection.readRequest();
        // The server neither answers nor closes first, so only the 300 ms timeout can end the
        // request.
        connection.waitForPeerClose(); // never answers
    });
    Request request = requestTo(server.url("/slow"));
    request.timeout = std::chrono::milliseconds(300);
    TransportError error = sendFailing(request);
    EXPECT_EQ(error.kind(), Kind::TimedOut);
    EXPECT_EQ(std::string(error.what()),
              "Request timed out (127.0.0.1:" + std::to_string(server.port()) + ")");
}

TEST(HttpClient, RefusedUrlsSendNothing) {
    TestServer server(answering(httpResponse(200, {}, "")));
    const std::string port = std::to_string(server.port());
    // 127.1 reaches this server through most resolvers, yet is not a loopback name by the rule.
    for (const std::string& url : {"http://127.1:" + port + "/", "ftp://127.0.0.1:" + port + "/"}) {
        // The ftp URL has a scheme other than http or https, so it is refused too.
        EXPECT_THROW(send(requestTo(url)), UrlError) << url;
    }
    EXPECT_THROW(send(requestTo("http://pair.example.com/")), UrlError);
    // No connection at all shows the refusals came before connecting.
    EXPECT_EQ(server.connections(), 0);
}

TEST(HttpClient, InvalidRequestsAreRefusedBeforeSending) {
    TestServer server(answering(httpResponse(200, {}, "")));
    // A method with a space, an empty method, a name with a space, a CRLF in a value, a non-ASCII
    // value, and Content-Length or Host, in any case, are each refused.
    const std::pair<Request, const char*> cases[] = {
        {requestTo(server.url(), "GE T"), "Format error: invalid HTTP method"},
        {requestTo(server.url(), ""), "Format error: invalid HTTP method"},
        {requestTo(server.url(), "GET", "", {{"Bad Name", "x"}}), "Format error: invalid header name"},
        {requestTo(server.url(), "GET", "", {{"Authorization", "Bearer a\r\nX-Injected: 1"}}),
         "Format error: invalid value for the header \"Authorization\""},
        {requestTo(server.url(), "GET", "", {{"X-Text", "gr\xC3\xBC\xC3\x9F"}}),
         "Format error: invalid value for the header \"X-Text\""},
        {requestTo(server.url(), "GET", "", {{"content-length", "5"}}),
         "Format error: the header \"content-length\" is set by the HTTP client itself"},
        {requestTo(server.url(), "GET", "", {{"Host", "elsewhere"}}),
         "Format error: the header \"Host\" is set by the HTTP client itself"},
    };
    for (const auto& [request, message] : cases) {
        SCOPED_TRACE(message);
        expectError<tw::FormatError>([&] { send(request); }, message);
    }
    // No connection shows each invalid request was refused before anything reached the server.
    EXPECT_EQ(server.connections(), 0);
}

} // namespace
