#include "tw/backend/testing/fault_proxy.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::backend::testing {

namespace {

void sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void resetAndClose(int fd) {
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

// Reads one request: its head and a body of Content-Length bytes.
bool readRequest(int fd, std::string& request) {
    char buffer[16384];
    std::size_t headEnd = std::string::npos;
    std::size_t length = 0;
    while (true) {
        if (headEnd == std::string::npos) {
            headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::string head = request.substr(0, headEnd);
                for (char& c : head)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const std::size_t at = head.find("\r\ncontent-length:");
                if (at != std::string::npos)
                    length = std::stoul(head.substr(at + 17));
            }
        }
        if (headEnd != std::string::npos && request.size() >= headEnd + 4 + length)
            return true;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request.append(buffer, static_cast<std::size_t>(n));
    }
}

// An answer is whole when its body has the Content-Length, or its chunks have ended. Not every
// upstream closes the connection after its answer, so the proxy cannot wait for that.
bool answerComplete(const std::string& answer) {
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return false;
    std::string head = answer.substr(0, headEnd);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const std::size_t at = head.find("\r\ncontent-length:"); at != std::string::npos)
        return answer.size() >= headEnd + 4 + std::stoul(head.substr(at + 17));
    if (head.find("\r\ntransfer-encoding: chunked") != std::string::npos)
        return answer.size() >= headEnd + 9 && answer.compare(answer.size() - 5, 5, "0\r\n\r\n") == 0;
    return false;
}

} // namespace

FaultProxy::FaultProxy(std::string upstream) {
    const std::size_t colon = upstream.rfind(':');
    upstreamHost_ = upstream.substr(0, colon);
    upstreamPort_ = std::stoi(upstream.substr(colon + 1));
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0)
        throw std::runtime_error("FaultProxy: cannot listen");
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FaultProxy::~FaultProxy() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (std::thread& connection : connections)
        connection.join();
}

std::string FaultProxy::hostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void FaultProxy::failNext(int count, int status) {
    std::lock_guard lock(mutex_);
    failCount_ = count;
    failStatus_ = status;
}

void FaultProxy::delayNext(int count, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delayCount_ = count;
    delay_ = delay;
}

void FaultProxy::cutNext(int count) {
    std::lock_guard lock(mutex_);
    cutCount_ = count;
}

int FaultProxy::requests(const std::string& suffix) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const std::string& path : paths_)
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            ++n;
    return n;
}

std::vector<std::string> FaultProxy::paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
}

void FaultProxy::acceptLoop() {
    while (!stopping_) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            if (stopping_)
                return;
            continue;
        }
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, client] { serve(client); });
    }
}

void FaultProxy::serve(int client) {
    if (down_) {
        {
            std::lock_guard lock(mutex_);
            paths_.push_back("(refused)");
        }
        resetAndClose(client);
        return;
    }
    std::string request;
    if (!readRequest(client, request)) {
        ::close(client);
        return;
    }
    const std::size_t lineEnd = request.find("\r\n");
    const std::size_t pathStart = request.find(' ') + 1;
    std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
    path = path.substr(0, path.find('?'));

    bool fail = false;
    bool cut = false;
    std::chrono::milliseconds delay{0};
    int status = 503;
    {
        std::lock_guard lock(mutex_);
        paths_.push_back(path);
        if (failCount_ > 0) {
            --failCount_;
            fail = true;
            status = failStatus_;
        } else {
            if (delayCount_ > 0) {
                --delayCount_;
                delay = delay_;
            }
            if (cutCount_ > 0) {
                --cutCount_;
                cut = true;
            }
        }
    }
    if (fail) {
        const std::string body =
            R"({"error":{"code":)" + std::to_string(status) +
            R"(,"message":"The service is currently unavailable.","status":"UNAVAILABLE"}})";
        const std::string answer = "HTTP/1.1 " + std::to_string(status) +
                                   " Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        sendAll(client, answer.data(), answer.size());
        ::close(client);
        return;
    }

    request.insert(lineEnd + 2, "Connection: close\r\n");
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(upstreamPort_));
    inet_pton(AF_INET, upstreamHost_ == "localhost" ? "127.0.0.1" : upstreamHost_.c_str(), &address.sin_addr);
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(upstream);
        resetAndClose(client);
        return;
    }
    sendAll(upstream, request.data(), request.size());
    std::string answer;
    char buffer[16384];
    while (!answerComplete(answer)) {
        const ssize_t n = ::recv(upstream, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(upstream);
    if (delay.count() > 0) {
        // Sleeping is the fault itself here: the answer is slow.
        std::this_thread::sleep_for(delay);
    }
    if (cut) {
        sendAll(client, answer.data(), answer.size() / 2);
        resetAndClose(client);
        return;
    }
    sendAll(client, answer.data(), answer.size());
    ::close(client);
}

} // namespace tw::backend::testing
