/*
 * Parses textual IP addresses into network-order bytes. parseIpv6 splits its text at the first
 * "::" and passes each side to parseGroups, which collects 16-bit groups and may end on a dotted
 * part read by parseIpv4. The head groups then fill from the left, the tail groups fill from the
 * right, and the gap between them stays zero.
 */
#include "ip_address.h"

#include "ascii.h"

#include <vector>

namespace tw::http::detail {

namespace {

int hexValue(char c) {
    // Assumes the caller has already checked that c is a hex digit; letters of either case map to
    // 10-15.
    return isDigit(c) ? c - '0' : toLower(c) - 'a' + 10;
}

// Colon-separated 16-bit groups; the last may be a dotted IPv4 address when `ipv4Tail` allows it.
bool parseGroups(std::string_view text, bool ipv4Tail, std::vector<std::uint16_t>& groups) {
    if (text.empty())
        return true;
    std::size_t start = 0;
    while (true) {
        std::size_t colon = text.find(':', start);
        std::string_view part = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (colon == std::string_view::npos && ipv4Tail && part.find('.') != std::string_view::npos) {
            std::array<std::uint8_t, 4> v4{};
            if (!parseIpv4(part, v4))
                return false;
            groups.push_back(static_cast<std::uint16_t>(v4[0] << 8 | v4[1]));
            groups.push_back(static_cast<std::uint16_t>(v4[2] << 8 | v4[3]));
            return true;
        }
        // An empty part means a stray or doubled colon, so "1::2::3" fails on its tail "2::3".
        // More than four digits would not fit in 16 bits.
        if (part.empty() || part.size() > 4)
            return false;
        unsigned value = 0;
        for (char c : part) {
            if (!isHexDigit(c))
                return false;
            value = value * 16 + static_cast<unsigned>(hexValue(c));
        }
        groups.push_back(static_cast<std::uint16_t>(value));
        if (colon == std::string_view::npos)
            return true;
        start = colon + 1;
    }
}

} // namespace

bool parseIpv4(std::string_view text, std::array<std::uint8_t, 4>& bytes) {
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t dot = text.find('.');
        // Parts 0-2 must end in a dot and part 3 must not, so both "1.2.3" and "1.2.3.4.5" fail
        // here.
        if ((i < 3) == (dot == std::string_view::npos))
            return false;
        std::string_view part = text.substr(0, dot);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return false;
        unsigned value = 0;
        for (char c : part) {
            if (!isDigit(c))
                return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        // The three-digit limit keeps value below 1000, so this range check cannot overflow.
        if (value > 255)
            return false;
        bytes[i] = static_cast<std::uint8_t>(value);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return true;
}

bool parseIpv6(std::string_view text, std::array<std::uint8_t, 16>& bytes) {
    std::vector<std::uint16_t> head;
    std::vector<std::uint16_t> tail;
    std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        if (!parseGroups(text, true, head) || head.size() != 8)
            return false;
    } else {
        if (!parseGroups(text.substr(0, gap), false, head) || !parseGroups(text.substr(gap + 2), true, tail))
            return false;
        // "::" must stand for at least one zero group, so at most seven groups may be written
        // around it.
        if (head.size() + tail.size() > 7)
            return false;
    }
    std::array<std::uint16_t, 8> groups{};
    for (std::size_t i = 0; i < head.size(); ++i)
        groups[i] = head[i];
    for (std::size_t i = 0; i < tail.size(); ++i)
        groups[8 - tail.size() + i] = tail[i];
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xFF);
    }
    return true;
}

} // namespace tw::http::detail
