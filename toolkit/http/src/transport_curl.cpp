// The native transport: one libcurl easy handle per request.
#include "ascii.h"
#include "transport.h"

#include <cerrno>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <new>

namespace tw::http::detail {

namespace {

using Kind = TransportError::Kind;

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using UniqueEasy = std::unique_ptr<CURL, EasyCleanup>;
using UniqueList = std::unique_ptr<curl_slist, ListCleanup>;

// curl_global_init must run once before the first handle and is not safe to race with itself; it
// is never undone, as handles may live on worker threads until the process ends.
void initializeCurl(const Url& url) {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        throw transportError(Kind::Other, url, curl_easy_strerror(result));
}

struct Exchange {
    Response response;
    // The blank line after the final header field arrived. libcurl reports a connection closed
    // inside the head as a success, with what it read so far.
    bool headComplete = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    exchange->response.body.append(data, size * count);
    return size * count;
}

// libcurl hands over every header line of every response, 1xx ones included, one call per line.
size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    Headers& headers = exchange->response.headers;
    if (line.starts_with("HTTP/")) {
        headers.clear(); // a new status line: what came before belonged to an interim response
        exchange->headComplete = false;
    } else if (line.empty()) {
        exchange->headComplete = true;
    } else {
        addHeaderLine(headers, line);
    }
    return size * count;
}

bool callerSets(const Request& request, std::string_view name) {
    return findHeader(request.headers, name).has_value();
}

UniqueList headerList(const Request& request, bool hasBody) {
    curl_slist* list = nullptr;
    auto append = [&list](const std::string& line) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next) {
            curl_slist_free_all(list);
            throw std::bad_alloc();
        }
        list = next;
    };
    for (const Header& header : request.headers) {
        // "Name:" alone would tell libcurl to drop the header; "Name;" sends it with an empty value.
        append(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    }
    // libcurl's own defaults, removed so that only what the caller set goes out.
    if (!callerSets(request, "Accept"))
        append("Accept:");
    if (!callerSets(request, "Expect"))
        append("Expect:");
    if (hasBody && !callerSets(request, "Content-Type"))
        append("Content-Type:");
    return UniqueList(list);
}

std::string curlUrl(const Url& url) {
    std::string host = url.ipv6 ? "[" + url.host + "]" : url.host;
    return url.scheme + "://" + host + ":" + std::to_string(url.port) + url.target;
}

TransportError failure(CURLcode code, CURL* handle, const Url& url) {
    long osError = 0;
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        if (osError == ETIMEDOUT)
            return transportError(Kind::TimedOut, url);
        if (osError == ECONNREFUSED)
            return transportError(Kind::Refused, url);
        return transportError(Kind::Other, url, "could not connect");
    case CURLE_COULDNT_RESOLVE_HOST:
        return transportError(Kind::NameNotResolved, url);
    case CURLE_OPERATION_TIMEDOUT:
        return transportError(Kind::TimedOut, url);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return transportError(Kind::TlsFailure, url, "Server certificate not trusted");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return transportError(Kind::TlsFailure, url);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2_STREAM:
        return transportError(Kind::ConnectionLost, url);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: // an HTTP/0.9 answer, or no HTTP at all
    case CURLE_HTTP2:
        return transportError(Kind::Other, url, "malformed HTTP response");
    case CURLE_OUT_OF_MEMORY:
        throw std::bad_alloc();
    default:
        return transportError(Kind::Other, url, curl_easy_strerror(code));
    }
}

void set(CURL* handle, CURLoption option, auto value, const Url& url) {
    if (CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK)
        throw transportError(Kind::Other, url, curl_easy_strerror(code));
}

} // namespace

Response transportSend(const Request& request, const Url& url) {
    initializeCurl(url);
    UniqueEasy handle(curl_easy_init());
    if (!handle)
        throw transportError(Kind::Other, url, "could not create a libcurl handle");
    CURL* h = handle.get();
    Exchange exchange;
    Deadline deadline(request.timeout);

    const std::string target = curlUrl(url);
    set(h, CURLOPT_URL, target.c_str(), url);
    set(h, CURLOPT_PROTOCOLS_STR, "http,https", url);
    set(h, CURLOPT_NOSIGNAL, 1L, url); // worker threads: no SIGALRM around name lookups
    set(h, CURLOPT_FOLLOWLOCATION, 0L, url);
    set(h, CURLOPT_PATH_AS_IS, 1L, url); // the path goes out as written, as WinHTTP sends it
    if (isLoopbackHost(url.host))
        set(h, CURLOPT_NOPROXY, "*", url); // a proxy cannot reach this machine's loopback

    const bool hasBody = !request.body.empty() || request.method == "POST" || request.method == "PUT" ||
                         request.method == "PATCH";
    if (request.method == "HEAD") {
        set(h, CURLOPT_NOBODY, 1L, url);
    } else if (hasBody) {
        set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()), url);
        set(h, CURLOPT_POSTFIELDS, request.body.data(), url);
        if (request.method != "POST")
            set(h, CURLOPT_CUSTOMREQUEST, request.method.c_str(), url);
    } else if (request.method == "GET") {
        set(h, CURLOPT_HTTPGET, 1L, url);
    } else {
        set(h, CURLOPT_CUSTOMREQUEST, request.method.c_str(), url);
    }

    UniqueList headers = headerList(request, hasBody);
    set(h, CURLOPT_HTTPHEADER, headers.get(), url);
    set(h, CURLOPT_WRITEFUNCTION, &onBody, url);
    set(h, CURLOPT_WRITEDATA, &exchange, url);
    set(h, CURLOPT_HEADERFUNCTION, &onHeaderLine, url);
    set(h, CURLOPT_HEADERDATA, &exchange, url);
    if (deadline.limited())
        set(h, CURLOPT_TIMEOUT_MS, deadline.remainingMs(url), url);

    if (CURLcode code = curl_easy_perform(h); code != CURLE_OK)
        throw failure(code, h, url);
    if (!exchange.headComplete)
        throw transportError(Kind::ConnectionLost, url);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    exchange.response.status = static_cast<int>(status);
    return std::move(exchange.response);
}

} // namespace tw::http::detail
