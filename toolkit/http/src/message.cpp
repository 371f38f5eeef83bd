#include "tw/http/message.h"

#include "ascii.h"

namespace tw::http {

bool headerNameEquals(std::string_view a, std::string_view b) {
    return detail::equalsIgnoringCase(a, b);
}

std::optional<std::string_view> findHeader(const Headers& headers, std::string_view name) {
    for (const Header& header : headers) {
        if (headerNameEquals(header.name, name))
            return header.value;
    }
    return std::nullopt;
}

} // namespace tw::http
