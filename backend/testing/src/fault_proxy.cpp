/*
 * Implements the fault-injecting loopback proxy. The constructor picks a free loopback port and
 * binds it by number. startListening then runs acceptLoop on a thread, which starts one serve
 * thread per connection. serve reads one request, takes the pending faults under the mutex, and
 * then resets the connection, answers with an error, or forwards the request with Connection:
 * close and passes the answer back whole, late or halved. stopListening shuts the socket down but
 * keeps it bound. While it is stopped, the process-wide connect() override notes each attempt on
 * that port in a shared log, and startListening moves that log into refused_.
 */
#include "tw/backend/testing/fault_proxy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::backend::testing {

namespace {

using Attempts = std::vector<std::chrono::steady_clock::time_point>;

// A refused connection reaches no program, so the attempts are noted on the caller's side: the
// connect() below stands in front of the C library's for the whole test program, libcurl's calls
// included, and notes those to the ports of proxies that do not listen at the moment.
struct RefusalLog {
    // Guards byPort. Wherever a proxy holds both locks, it takes its own mutex_ first and this one
    // second.
    std::mutex mutex;
    // Maps each watched port (one whose proxy has stopped listening) to the times connect() was
    // called on it.
    std::map<int, Attempts> byPort;
};

RefusalLog& refusalLog() {
    // A function-local static created on first use, so it exists whenever connect() is first
    // called, even during static initialisation.
    static RefusalLog log;
    return log;
}

// Only IPv4 addresses on a watched port are noted. Other address families, null addresses and
// short lengths are ignored.
void noteAttempt(const sockaddr* address, socklen_t length) {
    if (address == nullptr || address->sa_family != AF_INET || length < sizeof(sockaddr_in))
        return;
    const int port = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    RefusalLog& log = refusalLog();
    std::lock_guard lock(log.mutex);
    if (auto watched = log.byPort.find(port); watched != log.byPort.end())
        watched->second.push_back(std::chrono::steady_clock::now());
}

// Removes the port from the watch list and hands back what was noted on it. An unwatched port
// gives an empty list.
Attempts stopWatching(int port) {
    RefusalLog& log = refusalLog();
    std::lock_guard lock(log.mutex);
    Attempts attempts;
    if (auto watched = log.byPort.find(port); watched != log.byPort.end()) {
        attempts = std::move(watched->second);
        log.byPort.erase(watched);
    }
    return attempts;
}

// Loops because send may write only part of the data. MSG_NOSIGNAL keeps a closed peer from
// raising SIGPIPE. Any error or zero result simply stops sending.
void sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// SO_LINGER switched on with a zero time makes close() send a reset instead of an orderly end,
// which the client sees as a lost connection.
void resetAndClose(int fd) {
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

// Reads one request: its head and a body of Content-Length bytes.
bool readRequest(int fd, std::string& request) {
    // Keeps receiving until the blank line ending the head has arrived, plus Content-Length more
    // bytes. Returns false if the peer closes or fails first. Header names are matched in lower
    // case, and the 17 characters skipped are "\r\ncontent-length:". Without that header the body
    // length is 0.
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
        // headEnd + 4 skips the "\r\n\r\n" itself. For example, a head ending at 100 with
        // Content-Length 20 needs 124 bytes.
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
    // A Content-Length answer is complete at headEnd + 4 + length bytes. A chunked one is complete
    // when it ends with "0\r\n\r\n", which needs at least 9 bytes past headEnd (4 for the blank
    // line, 5 for the last chunk). Any other answer counts as incomplete, so the read loop then
    // ends only when upstream closes.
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

} // namespace tw::backend::testing

// Overrides connect() for the whole test program. Each call is first noted against the watched
// ports, then passed on to the next definition that dlsym(RTLD_NEXT) finds, normally the C
// library's.
extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    // Looked up once, on the first call.
    static const Connect next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    tw::backend::testing::noteAttempt(address, length);
    return next(fd, address, length);
}

namespace tw::backend::testing {

FaultProxy::FaultProxy(std::string upstream) {
    const std::size_t colon = upstream.rfind(':');
    upstreamHost_ = upstream.substr(0, colon);
    upstreamPort_ = std::stoi(upstream.substr(colon + 1));
    // Bound to a port named in bind() (not one the kernel picks in it), the socket keeps the port
    // when it stops listening, and no outgoing connection is given it as its local port meanwhile.
    for (int attempt = 0; listener_ < 0; ++attempt) {
        // Binding a throwaway socket to port 0 lets the kernel choose a free port, which
        // getsockname reads back. The listener then binds that port by number.
        const int picker = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(picker, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(picker, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(picker);
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // A zero port means the picker could not bind. Either that or a failed second bind retries
        // with a new port, for up to 21 tries (attempt 0 to 20) before throwing.
        if (address.sin_port != 0 &&
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            port_ = ntohs(address.sin_port);
        } else {
            // Taken between the two binds: another port.
            ::close(listener_);
            listener_ = -1;
            if (attempt == 20)
                throw std::runtime_error("FaultProxy: cannot bind");
        }
    }
    // The constructor returns with the socket listening and the acceptor thread running.
    startListening();
}

// The order matters. stopping_ is set before shutdown so that the failing accept() ends
// acceptLoop. The port's watch entry is dropped. Connection threads are joined outside the mutex,
// because serve takes it.
FaultProxy::~FaultProxy() {
    stopping_ = true;
    stopWatching(port_);
    ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable())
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

// listening_ is cleared before shutdown, so that acceptLoop returns when accept() fails instead of
// looping again.
void FaultProxy::stopListening() {
    {
        std::lock_guard lock(mutex_);
        listening_ = false;
    }
    // Shut down, a listening socket drops its queue and returns to a bound one.
    ::shutdown(listener_, SHUT_RDWR);
    // Joined so that no accept is running when the probe connects, and so that startListening can
    // assign a new thread later.
    if (acceptor_.joinable())
        acceptor_.join();
    // The premise of every test that uses this: nothing answers on the port now.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    // The probe's own refused connect is not noted, because the port is added to the watch list
    // only after the probe.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    const bool refused =
        ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    ::close(probe);
    if (!refused)
        throw std::runtime_error("FaultProxy: the port still answers after it stopped listening");
    // The watch starts empty here, which drops anything noted in an earlier stopped period.
    std::lock_guard lock(mutex_);
    std::lock_guard logLock(refusalLog().mutex);
    refusalLog().byPort[port_] = {};
}

// listen() works on the bound socket both at construction and again after stopListening. The
// attempts noted while stopped move into refused_, and the port stops being watched.
void FaultProxy::startListening() {
    if (::listen(listener_, 64) != 0)
        throw std::runtime_error("FaultProxy: cannot listen");
    {
        std::lock_guard lock(mutex_);
        refused_ = stopWatching(port_);
        listening_ = true;
    }
    // The previous acceptor must already have been joined, as stopListening does, because
    // assigning to a still joinable std::thread terminates the program.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// While listening, returns the list frozen at the last startListening. While stopped, returns a
// copy of the attempts noted so far.
std::vector<std::chrono::steady_clock::time_point> FaultProxy::refusedAttempts() const {
    std::lock_guard lock(mutex_);
    if (listening_)
        return refused_;
    RefusalLog& log = refusalLog();
    std::lock_guard logLock(log.mutex);
    auto watched = log.byPort.find(port_);
    return watched == log.byPort.end() ? Attempts() : watched->second;
}

std::string FaultProxy::hostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

// Sets rather than adds: a second call replaces the remaining count and the status. delayNext and
// cutNext replace their counts the same way.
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

// Counts paths ending with suffix. An entry of "(refused)" counts only for a suffix it ends with.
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

// accept() fails after shutdown. Returning then, when stopping or no longer listening, ends the
// thread so that it can be joined. Any other failure tries again.
void FaultProxy::acceptLoop() {
    while (!stopping_) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            std::lock_guard lock(mutex_);
            if (stopping_ || !listening_)
                return;
            continue;
        }
        std::lock_guard lock(mutex_);
        // Each connection gets its own thread, kept for the destructor to join.
        connections_.emplace_back([this, client] { serve(client); });
    }
}

void FaultProxy::serve(int client) {
    // While down, the connection is reset before any bytes are read and is recorded as
    // "(refused)".
    if (down_) {
        {
            std::lock_guard lock(mutex_);
            paths_.push_back("(refused)");
        }
        resetAndClose(client);
        return;
    }
    std::string request;
    // A connection that ends before a whole request arrives is closed and not recorded.
    if (!readRequest(client, request)) {
        ::close(client);
        return;
    }
    const std::size_t lineEnd = request.find("\r\n");
    // The path is the request line's second word, with anything from '?' on dropped. "POST
    // /v1/x:runQuery?key=k HTTP/1.1" gives "/v1/x:runQuery".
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
        // A failure uses up one fail count and none of the delay or cut counts. Otherwise a delay
        // and a cut can both apply to the same request.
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
        // The error body carries the chosen status as its code. The status line's reason phrase is
        // "Unavailable" whatever the status.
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

    // Inserted just after the request line so that upstream closes its side after one answer. The
    // read loop still stops early once answerComplete holds.
    request.insert(lineEnd + 2, "Connection: close\r\n");
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(upstreamPort_));
    inet_pton(AF_INET, upstreamHost_ == "localhost" ? "127.0.0.1" : upstreamHost_.c_str(), &address.sin_addr);
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(upstream);
        // To the client, an unreachable upstream looks like a reset connection.
        resetAndClose(client);
        return;
    }
    sendAll(upstream, request.data(), request.size());
    std::string answer;
    char buffer[16384];
    // Stops at a complete answer, or when upstream closes or fails. A partial answer is passed on
    // as far as it got.
    while (!answerComplete(answer)) {
        const ssize_t n = ::recv(upstream, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(upstream);
    // The delay starts after upstream has answered, so the client waits the full delay on top of
    // the upstream's own time.
    if (delay.count() > 0) {
        // Sleeping is the fault itself here: the answer is slow.
        std::this_thread::sleep_for(delay);
    }
    // Sends half of the bytes, rounded down, then a reset. For example, a 1001-byte answer sends
    // 500.
    if (cut) {
        sendAll(client, answer.data(), answer.size() / 2);
        resetAndClose(client);
        return;
    }
    sendAll(client, answer.data(), answer.size());
    ::close(client);
}

} // namespace tw::backend::testing
