/*
 * Case-insensitive header lookup, plus the line-by-line assembly of received header fields that
 * both transports use.
 */
#include "tw/http/message.h"

#include "ascii.h"
#include "transport.h"

namespace tw::http {

bool headerNameEquals(std::string_view a, std::string_view b) {
    return detail::equalsIgnoringCase(a, b);
}

// Returns the value of the first matching field; later duplicates are never seen.
std::optional<std::string_view> findHeader(const Headers& headers, std::string_view name) {
    for (const Header& header : headers) {
        if (headerNameEquals(header.name, name))
            return header.value;
    }
    return std::nullopt;
}

namespace detail {

// The name is kept untrimmed, as received. An empty line, a line without a colon, and a folded
// line with no field before it are all dropped.
void addHeaderLine(Headers& headers, std::string_view line) {
    if (!line.empty() && isBlank(line.front())) {
        if (!headers.empty()) // obsolete line folding continues the previous value
            headers.back().value.append(" ").append(trimBlanks(line));
    } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        headers.push_back(
            {std::string(line.substr(0, colon)), std::string(trimBlanks(line.substr(colon + 1)))});
    }
}

} // namespace detail

} // namespace tw::http
