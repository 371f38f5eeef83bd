#pragma once

#include "tw/http/message.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on a loopback socket, run on a thread of the test itself. It speaks raw
// bytes on purpose: tests see the request exactly as it crossed the wire, and can answer with
// anything, a response cut short or a reset included.
namespace tw::http::testserver {

#ifdef _WIN32
using SocketHandle = std::uintptr_t;
#else
using SocketHandle = int;
#endif

struct ReceivedRequest {
    std::string head; // the request line and header lines, up to and including the blank line
    std::string method;
    std::string target;
    Headers headers;
    std::string body; // Content-Length bytes after the head
};

class TestServer;

// One accepted connection, handed to the server's handler.
class Connection {
public:
    Connection(TestServer& server, SocketHandle socket) : server_(server), socket_(socket) {}

    // Reads one request; nothing when the peer closes first. Each request read is also recorded
    // with the server.
    std::optional<ReceivedRequest> readRequest();
    // Whatever bytes arrive first (a TLS hello, say); empty when the peer closed.
    std::string readSome();
    void send(std::string_view bytes);
    // Closes at once with a TCP reset instead of an orderly close.
    void reset();
    // Blocks until the peer closes its side (or resets).
    void waitForPeerClose();

private:
    bool fill();

    TestServer& server_;
    SocketHandle socket_;
    std::string buffered_;
    bool closed_ = false;
    friend class TestServer;
};

class TestServer {
public:
    using Handler = std::function<void(Connection&)>;

    // Listens on 127.0.0.1 (or ::1) on a free port; connections are served one at a time.
    explicit TestServer(Handler handler, bool ipv6 = false);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port><target>" (or with the given scheme and the IPv6 literal).
    std::string url(std::string_view target = "/", std::string_view scheme = "http") const;
    std::vector<ReceivedRequest> requests() const;
    int connections() const { return connections_; }

    // Whether this machine can listen on ::1 at all.
    static bool ipv6Available();

private:
    void record(ReceivedRequest request);
    void run();

    Handler handler_;
    bool ipv6_;
    SocketHandle listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
    friend class Connection;
};

// A complete response: status line, the given fields, Content-Length, the body.
std::string httpResponse(int status, const Headers& headers, std::string_view body);

// Answers each request with `response` (raw bytes).
TestServer::Handler answering(std::string response);
// Answers each request with 200 and the request's own body, Content-Type application/octet-stream.
TestServer::Handler echoing();

// A loopback port on which nothing listens.
std::uint16_t closedPort();

} // namespace tw::http::testserver
