// The Windows transport: one WinHTTP session, connection and request per call, synchronous.
#include "ascii.h"
#include "transport.h"

#include <memory>
#include <new>
#include <windows.h>
#include <winhttp.h>

namespace tw::http::detail {

namespace {

using Kind = TransportError::Kind;

// Deleter for the unique_ptr wrappers, so each session, connection and request handle is closed on
// every exit path, including throws.
struct InternetClose {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using UniqueInternet = std::unique_ptr<void, InternetClose>;

// Everything that reaches WinHTTP has been checked to be ASCII (URL, method, header fields).
std::wstring widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// A first call measures the UTF-8 length; a second call converts into a buffer of that size.
std::string toUtf8(std::wstring_view wide) {
    if (wide.empty())
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
}

// Maps a WinHTTP error code to a TransportError kind. Codes not listed keep their number in the
// text, and out-of-memory codes become std::bad_alloc.
TransportError failure(DWORD error, const Url& url) {
    switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
        return transportError(Kind::Refused, url);
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return transportError(Kind::NameNotResolved, url);
    case ERROR_WINHTTP_TIMEOUT:
        return transportError(Kind::TimedOut, url);
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        return transportError(Kind::TlsFailure, url, "Server certificate not trusted");
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
        return transportError(Kind::TlsFailure, url);
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return transportError(Kind::ConnectionLost, url);
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
        return transportError(Kind::Other, url, "malformed HTTP response");
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        throw std::bad_alloc();
    default:
        return transportError(Kind::Other, url, "WinHTTP error " + std::to_string(error));
    }
}

// Reads GetLastError, so it must run right after the failing WinHTTP call, before anything that
// could overwrite the error.
[[noreturn]] void fail(const Url& url) {
    throw failure(GetLastError(), url);
}

void setOption(HINTERNET handle, DWORD option, DWORD value, const Url& url) {
    if (!WinHttpSetOption(handle, option, &value, sizeof value))
        fail(url);
}

// Without a limit every wait is unbounded (0), WinHTTP's own 30 to 90 second defaults included;
// with one, each wait gets what is left of it.
void applyDeadline(HINTERNET request, const Deadline& deadline, const Url& url) {
    // remainingMs throws TimedOut once the limit has passed and otherwise returns at least 1, so a
    // limited request never passes 0 (unbounded) here.
    int ms = deadline.limited() ? static_cast<int>(deadline.remainingMs(url)) : 0;
    if (!WinHttpSetTimeouts(request, ms, ms, ms, ms))
        fail(url);
    // The wait for the response head is a separate option from the four timeouts above. It gets
    // the same value, or INFINITE when there is no limit.
    setOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
              deadline.limited() ? static_cast<DWORD>(ms) : INFINITE, url);
}

UniqueInternet openSession(const Url& url) {
    // No agent string: WinHTTP then sends no User-Agent header. Loopback never goes through a proxy;
    // elsewhere the user's proxy settings apply as for any Windows program.
    if (isLoopbackHost(url.host)) {
        return UniqueInternet(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                          WINHTTP_NO_PROXY_BYPASS, 0));
    }
    HINTERNET session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) // systems before Windows 8.1 know only WinHTTP's own proxy setting
        session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    return UniqueInternet(session);
}

std::wstring queryRawHeaders(HINTERNET request, const Url& url) {
    DWORD size = 0;
    // A first call with no buffer learns the size in bytes and is expected to fail with
    // ERROR_INSUFFICIENT_BUFFER; any other outcome is reported as a failure.
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        fail(url);
    std::wstring raw(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                             raw.data(), &size, WINHTTP_NO_HEADER_INDEX))
        fail(url);
    // Sizes are in bytes, hence the division. The size returned by the second call trims the
    // string to what was written.
    raw.resize(size / sizeof(wchar_t));
    return raw;
}

// The status line comes first; each field follows on a line of its own, folded lines continued.
Headers parseRawHeaders(std::wstring_view raw) {
    Headers headers;
    bool statusLine = true;
    while (!raw.empty()) {
        std::size_t end = raw.find(L"\r\n");
        std::string line = toUtf8(raw.substr(0, end));
        // A last line without CRLF is still taken. The empty line after the final field is also
        // passed on, and addHeaderLine skips it.
        raw = end == std::wstring_view::npos ? std::wstring_view() : raw.substr(end + 2);
        // The first line is the status line, e.g. "HTTP/1.1 200 OK"; the status code is queried
        // separately.
        if (statusLine)
            statusLine = false;
        else
            addHeaderLine(headers, line);
    }
    return headers;
}

// WinHTTP ends the body quietly when the server closes early; a Content-Length that was not met
// is a lost connection, not a shorter body.
bool bodyCutShort(const Request& request, const Response& response) {
    // No body is expected for HEAD, 204 or 304, and with Transfer-Encoding the length header does
    // not apply, so none of these counts as cut short.
    if (request.method == "HEAD" || response.status == 204 || response.status == 304 ||
        findHeader(response.headers, "Transfer-Encoding"))
        return false;
    std::optional<std::string_view> length = findHeader(response.headers, "Content-Length");
    if (!length)
        return false;
    unsigned long long expected = 0;
    // A value with anything but digits, e.g. "10, 10", is not checked and passes.
    for (char c : *length) {
        if (!isDigit(c))
            return false;
        expected = expected * 10 + static_cast<unsigned>(c - '0');
    }
    // Example: with Content-Length 100, 60 bytes read is cut short, while 120 bytes read is not.
    return response.body.size() < expected;
}

} // namespace

Response transportSend(const Request& request, const Url& url) {
    // The deadline starts before the session opens, so every later wait shares one budget measured
    // from here.
    Deadline deadline(request.timeout);
    UniqueInternet session = openSession(url);
    if (!session)
        fail(url);
    // The handles are declared in the order session, connection, request, so they close in reverse
    // order when the function returns or throws.
    UniqueInternet connection(WinHttpConnect(session.get(), widen(url.host).c_str(), url.port, 0));
    if (!connection)
        fail(url);
    // Escaping is turned off for both path and query, so the target goes out exactly as parseUrl
    // left it.
    DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
    if (url.scheme == "https")
        flags |= WINHTTP_FLAG_SECURE;
    // No accept types: WinHTTP then sends no Accept header.
    UniqueInternet handle(WinHttpOpenRequest(connection.get(), widen(request.method).c_str(),
                                             widen(url.target).c_str(), nullptr, WINHTTP_NO_REFERER,
                                             WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!handle)
        fail(url);
    HINTERNET h = handle.get();
    // Redirects are not followed, and cookies and automatic authentication are disabled, so the
    // first response is returned as received.
    setOption(h, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_NEVER, url);
    setOption(h, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION,
              url);

    std::wstring fields;
    for (const Header& header : request.headers)
        fields += widen(header.name) + L": " + widen(header.value) + L"\r\n";
    // WinHTTP announces an empty body for POST and PUT only; PATCH says so like the native transport.
    if (request.body.empty() && request.method == "PATCH")
        fields += L"Content-Length: 0\r\n";
    if (!fields.empty()) {
        if (!WinHttpAddRequestHeaders(h, fields.c_str(), static_cast<DWORD>(fields.size()),
                                      WINHTTP_ADDREQ_FLAG_ADD))
            fail(url);
    }

    // The body size is passed as a DWORD, so a larger body is refused here rather than truncated.
    if (request.body.size() > 0xFFFFFFFFu)
        throw transportError(Kind::Other, url, "request body too large");
    auto bodySize = static_cast<DWORD>(request.body.size());
    applyDeadline(h, deadline, url);
    // The whole body goes in this one call, as both the optional data and the total length. The
    // API takes a non-const pointer, hence the cast, and an empty body passes no buffer.
    if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            bodySize ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA,
                            bodySize, bodySize, 0))
        fail(url);
    // Applied again so that this wait gets only what remains of the limit after sending.
    applyDeadline(h, deadline, url);
    if (!WinHttpReceiveResponse(h, nullptr))
        fail(url);

    Response response;
    DWORD status = 0;
    DWORD size = sizeof status;
    // The status is read as a number straight into a DWORD; size gives WinHTTP the buffer's size
    // in bytes.
    if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        fail(url);
    response.status = static_cast<int>(status);
    response.headers = parseRawHeaders(queryRawHeaders(h, url));

    // Reads in 64 KiB chunks until a zero-byte read marks the end of the body; with a limit, each
    // read gets the time that remains.
    char buffer[64 * 1024];
    while (true) {
        if (deadline.limited())
            applyDeadline(h, deadline, url);
        DWORD read = 0;
        if (!WinHttpReadData(h, buffer, sizeof buffer, &read))
            fail(url);
        if (read == 0)
            break;
        response.body.append(buffer, read);
    }
    // Checked after the loop, because an early close ends the loop the same way a normal end of
    // body does.
    if (bodyCutShort(request, response))
        throw transportError(Kind::ConnectionLost, url);
    return response;
}

} // namespace tw::http::detail
