#include "test_server.h"

#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tw::http::testserver {

namespace {

#ifdef _WIN32
constexpr SocketHandle kNoSocket = INVALID_SOCKET;
void closeSocket(SocketHandle s) {
    closesocket(s);
}
constexpr int kSendFlags = 0;
struct WinsockInit {
    WinsockInit() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
void ensureSockets() {
    static WinsockInit init;
}
#else
constexpr SocketHandle kNoSocket = -1;
void closeSocket(SocketHandle s) {
    ::close(s);
}
constexpr int kSendFlags = MSG_NOSIGNAL;
void ensureSockets() {}
#endif

[[noreturn]] void socketFailure(const char* what) {
    throw std::runtime_error(std::string("test server: ") + what);
}

// A socket bound to the loopback address on a free port; returns the socket and its port.
SocketHandle bindLoopback(bool ipv6, std::uint16_t& port) {
    ensureSockets();
    SocketHandle s = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket)
        socketFailure("socket");
    sockaddr_storage address{};
    socklen_t length;
    if (ipv6) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&address);
        a6->sin6_family = AF_INET6;
        a6->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&address);
        a4->sin_family = AF_INET;
        a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    if (bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        closeSocket(s);
        return kNoSocket;
    }
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return s;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

bool Connection::fill() {
    if (closed_)
        return false;
    char chunk[64 * 1024];
    auto n = recv(socket_, chunk, sizeof chunk, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    buffered_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<ReceivedRequest> Connection::readRequest() {
    std::size_t headEnd;
    while ((headEnd = buffered_.find("\r\n\r\n")) == std::string::npos) {
        if (!fill())
            return std::nullopt;
    }
    ReceivedRequest request;
    request.head = buffered_.substr(0, headEnd + 4);
    buffered_.erase(0, headEnd + 4);

    std::string_view head(request.head);
    std::size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    std::size_t space = requestLine.find(' ');
    request.method = std::string(requestLine.substr(0, space));
    std::string_view rest = requestLine.substr(space + 1);
    request.target = std::string(rest.substr(0, rest.find(' ')));
    head.remove_prefix(lineEnd + 2);
    std::size_t contentLength = 0;
    while ((lineEnd = head.find("\r\n")) != 0 && lineEnd != std::string_view::npos) {
        std::string_view line = head.substr(0, lineEnd);
        std::size_t colon = line.find(':');
        Header header{std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))};
        if (headerNameEquals(header.name, "Content-Length"))
            contentLength = std::stoul(header.value);
        request.headers.push_back(std::move(header));
        head.remove_prefix(lineEnd + 2);
    }
    while (buffered_.size() < contentLength) {
        if (!fill())
            return std::nullopt;
    }
    request.body = buffered_.substr(0, contentLength);
    buffered_.erase(0, contentLength);
    server_.record(request);
    return request;
}

std::string Connection::readSome() {
    if (buffered_.empty())
        fill();
    return std::exchange(buffered_, {});
}

void Connection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        auto n = ::send(socket_, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)),
                        kSendFlags);
        if (n <= 0)
            return; // the client went away; the test sees that on its side
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Connection::reset() {
    linger option{};
    option.l_onoff = 1;
    option.l_linger = 0;
    setsockopt(socket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option), sizeof option);
    closeSocket(socket_);
    socket_ = kNoSocket;
    closed_ = true;
}

void Connection::waitForPeerClose() {
    while (fill())
        buffered_.clear();
}

TestServer::TestServer(Handler handler, bool ipv6) : handler_(std::move(handler)), ipv6_(ipv6) {
    listener_ = bindLoopback(ipv6, port_);
    if (listener_ == kNoSocket)
        socketFailure("bind");
    if (listen(listener_, 16) != 0)
        socketFailure("listen");
    thread_ = std::thread([this] { run(); });
}

TestServer::~TestServer() {
    stopping_ = true;
    // accept() does not return when another thread closes the socket; a connection of our own does it.
    std::uint16_t unused = 0;
    SocketHandle wake = bindLoopback(ipv6_, unused);
    if (wake != kNoSocket) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        connect(wake, reinterpret_cast<sockaddr*>(&address), length);
    }
    thread_.join();
    if (wake != kNoSocket)
        closeSocket(wake);
    closeSocket(listener_);
}

void TestServer::run() {
    while (true) {
        SocketHandle client = accept(listener_, nullptr, nullptr);
        if (stopping_) {
            if (client != kNoSocket)
                closeSocket(client);
            return;
        }
        if (client == kNoSocket)
            continue;
        ++connections_;
        Connection connection(*this, client);
        handler_(connection);
        if (connection.socket_ != kNoSocket)
            closeSocket(connection.socket_);
    }
}

std::string TestServer::url(std::string_view target, std::string_view scheme) const {
    std::string host = ipv6_ ? "[::1]" : "127.0.0.1";
    return std::string(scheme) + "://" + host + ":" + std::to_string(port_) + std::string(target);
}

std::vector<ReceivedRequest> TestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void TestServer::record(ReceivedRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

bool TestServer::ipv6Available() {
    std::uint16_t port = 0;
    SocketHandle s = bindLoopback(true, port);
    if (s == kNoSocket)
        return false;
    closeSocket(s);
    return true;
}

std::string httpResponse(int status, const Headers& headers, std::string_view body) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    for (const Header& header : headers)
        text += header.name + ": " + header.value + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    text += body;
    return text;
}

TestServer::Handler answering(std::string response) {
    return [response = std::move(response)](Connection& connection) {
        if (connection.readRequest())
            connection.send(response);
    };
}

TestServer::Handler echoing() {
    return [](Connection& connection) {
        if (auto request = connection.readRequest())
            connection.send(httpResponse(200, {{"Content-Type", "application/octet-stream"}}, request->body));
    };
}

std::uint16_t closedPort() {
    std::uint16_t port = 0;
    SocketHandle s = bindLoopback(false, port);
    closeSocket(s);
    return port;
}

} // namespace tw::http::testserver
