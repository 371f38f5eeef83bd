#include "expect_error.h"
#include "tw/http/url.h"

#include <gtest/gtest.h>

namespace {

using tw::http::isLoopbackHost;
using tw::http::parseAllowedUrl;
using tw::http::parseUrl;
using tw::http::Url;
using tw::http::UrlError;

struct ParseCase {
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    const char* target;
    bool ipv6;
};

TEST(Url, SplitsIntoWhatIsSent) {
    const ParseCase cases[] = {
        {"https://pair.example.com", "https", "pair.example.com", 443, "/", false},
        {"HTTPS://Pair.Example.COM/A/b", "https", "pair.example.com", 443, "/A/b", false},
        {"http://127.0.0.1:8080/v1/x?key=1&b=%20", "http", "127.0.0.1", 8080, "/v1/x?key=1&b=%20", false},
        {"http://localhost:9099?key=k", "http", "localhost", 9099, "/?key=k", false},
        {"https://h.example/p#fragment", "https", "h.example", 443, "/p", false},
        {"http://[::1]:5000/x", "http", "::1", 5000, "/x", true},
        {"https://[2001:DB8::7]/", "https", "2001:db8::7", 443, "/", true},
        {"https://[::ffff:192.0.2.1]:444", "https", "::ffff:192.0.2.1", 444, "/", true},
        {"https://h.example:/p", "https", "h.example", 443, "/p", false},
        {"ftp://files.example/x", "ftp", "files.example", 0, "/x", false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        Url url = parseUrl(c.text);
        EXPECT_EQ(url.scheme, c.scheme);
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.target, c.target);
        EXPECT_EQ(url.ipv6, c.ipv6);
    }
    EXPECT_EQ(parseUrl("http://[::1]:5000/").authority(), "[::1]:5000");
    EXPECT_EQ(parseUrl("https://a.example/").authority(), "a.example:443");
}

TEST(Url, MalformedUrlsNameTheReasonButNeverThePathOrQuery) {
    const std::pair<const char*, const char*> cases[] = {
        {"pair.example.com/x?key=secret", "Invalid URL: no scheme"},
        {"://h/?key=secret", "Invalid URL: no scheme"},
        {"mailto:someone?key=secret", "Invalid URL: no host"},
        {"https:///path?key=secret", "Invalid URL: no host"},
        {"https://user:secret@h.example/", "Invalid URL: user names and passwords are not supported"},
        {"https://h.example/a b?key=secret",
         "Invalid URL: it contains a space, a control or a non-ASCII character"},
        {"https://h.example/\xC3\xA4?key=secret",
         "Invalid URL: it contains a space, a control or a non-ASCII character"},
        {"https://h.example:0/?key=secret", "Invalid URL: malformed port"},
        {"https://h.example:65536/?key=secret", "Invalid URL: malformed port"},
        {"https://h.example:80a/?key=secret", "Invalid URL: malformed port"},
        {"https://[::1/?key=secret", "Invalid URL: malformed IPv6 address"},
        {"https://[1:2:3:4:5:6:7:8:9]/?key=secret", "Invalid URL: malformed IPv6 address"},
        {"https://[1::2::3]/?key=secret", "Invalid URL: malformed IPv6 address"},
        {"https://[fe80::1%25eth0]/?key=secret", "Invalid URL: malformed IPv6 address"},
        {"https://[::1]x/?key=secret", "Invalid URL: malformed host"},
        {"https://h%2eexample/?key=secret", "Invalid URL: malformed host"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        tw::http::testserver::expectError<UrlError>([&] { parseUrl(text); }, message);
    }
}

TEST(Url, LoopbackHosts) {
    for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.255.0.9", "::1", "[::1]",
                             "0:0:0:0:0:0:0:1", "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    }
    for (const char* host : {"", "localhost.example", "my-localhost", "128.0.0.1", "10.0.0.1", "::", "::2",
                             "::ffff:10.0.0.1", "1::1", "127.1", "0177.0.0.1", "127.0.0.1.nip.io", "[::1"}) {
        EXPECT_FALSE(isLoopbackHost(host)) << host;
    }
}

TEST(Url, PlainHttpOnlyToLoopback) {
    for (const char* text : {"https://pair.example.com", "https://127.0.0.1:1/", "http://127.0.0.1:8080/x",
                             "http://localhost:9099/", "http://[::1]:80/"}) {
        EXPECT_NO_THROW(parseAllowedUrl(text)) << text;
    }
    const std::pair<const char*, const char*> refused[] = {
        {"http://pair.example.com/x?key=secret",
         "Insecure connection refused: plain HTTP is allowed only to a loopback host (pair.example.com:80)"},
        {"http://10.0.0.2:8080/",
         "Insecure connection refused: plain HTTP is allowed only to a loopback host (10.0.0.2:8080)"},
        {"http://127.1:8080/",
         "Insecure connection refused: plain HTTP is allowed only to a loopback host (127.1:8080)"},
        {"http://[2001:db8::1]/",
         "Insecure connection refused: plain HTTP is allowed only to a loopback host ([2001:db8::1]:80)"},
        {"ftp://127.0.0.1/", "Unsupported URL scheme \"ftp\": only https, or http to a loopback host"},
        {"file://localhost/etc/passwd",
         "Unsupported URL scheme \"file\": only https, or http to a loopback host"},
        {"ws://localhost/", "Unsupported URL scheme \"ws\": only https, or http to a loopback host"},
    };
    for (const auto& [text, message] : refused) {
        SCOPED_TRACE(text);
        tw::http::testserver::expectError<UrlError>([&] { parseAllowedUrl(text); }, message);
    }
}

} // namespace
