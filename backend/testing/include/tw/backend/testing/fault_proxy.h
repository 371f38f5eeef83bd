#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tw::backend::testing {

// A loopback HTTP proxy in front of one emulator, for fault tests: it forwards each request (one
// per connection, as the client makes them) and can, for the next requests, reset the connection
// (the backend is down), answer an error status itself, hold the answer back, or cut it off halfway.
// It counts the requests it saw by path (without the query). It can also stop listening while it
// keeps its port, so that connections are refused, as while an emulator is not running.
class FaultProxy {
public:
    // Listens on 127.0.0.1 at a free port and forwards to upstream "host:port".
    explicit FaultProxy(std::string upstream);
    ~FaultProxy();

    // "127.0.0.1:port".
    std::string hostPort() const;

    // From now on nothing listens on the port, which stays the proxy's: every connection is refused.
    void stopListening();
    // Listens on the same port again.
    void startListening();
    // When this process tried to connect to the port during the last time nothing listened on it
    // (each attempt refused), so far.
    std::vector<std::chrono::steady_clock::time_point> refusedAttempts() const;

    // While down, every connection is accepted and reset at once.
    void setDown(bool down) { down_ = down; }
    // The next `count` requests get `status` with a document-store error body.
    void failNext(int count, int status = 503);
    // The next `count` answers are held back `delay` before they are sent.
    void delayNext(int count, std::chrono::milliseconds delay);
    // The next `count` answers are cut off after half of their bytes.
    void cutNext(int count);

    // Requests seen whose path ends with `suffix` (":runQuery", "accounts:signUp", "/token").
    int requests(const std::string& suffix) const;
    // Every request line's path seen so far; "(refused)" for a connection reset while down.
    std::vector<std::string> paths() const;

private:
    void acceptLoop();
    void serve(int client);

    std::string upstreamHost_;
    int upstreamPort_ = 0;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> down_{false};

    mutable std::mutex mutex_;
    int failCount_ = 0;
    int failStatus_ = 503;
    int delayCount_ = 0;
    std::chrono::milliseconds delay_{0};
    int cutCount_ = 0;
    std::vector<std::string> paths_;
    std::vector<std::thread> connections_;
    bool listening_ = false;
    std::vector<std::chrono::steady_clock::time_point> refused_;
    std::thread acceptor_;
};

} // namespace tw::backend::testing
