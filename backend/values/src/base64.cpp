/*
 * Converts byte strings to and from base64 text. Encoding takes whole three-byte groups as four
 * characters, then pads a last group of one or two bytes with '='. Decoding strips up to two '='
 * from a text whose length is a multiple of four. It then gathers six bits per character through
 * one 256-entry table that serves both alphabets, and emits a byte whenever eight bits have
 * gathered.
 */
#include "tw/backend/base64.h"

#include <array>

namespace tw::backend::base64 {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xFF;

// Every character not listed stays invalid; '-' and '_' take the values of '+' and '/', so one
// table reads both alphabets.
constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    table['-'] = 62;
    table['_'] = 63;
    return table;
}

constexpr std::array<std::uint8_t, 256> decodeTable = makeDecodeTable();

} // namespace

std::string encode(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    // Four characters for each started group of three bytes: 5 bytes reserve 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        text.push_back(alphabet[group >> 18]);
        text.push_back(alphabet[group >> 12 & 63]);
        text.push_back(alphabet[group >> 6 & 63]);
        text.push_back(alphabet[group & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One leftover byte yields two characters and "=="; two leftover bytes yield three
        // characters and "=".
        const std::uint32_t group = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text.push_back(alphabet[group >> 18]);
        text.push_back(alphabet[group >> 12 & 63]);
        text.push_back(rest == 2 ? alphabet[group >> 6 & 63] : '=');
        text.push_back('=');
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    if (text.size() % 4 == 0 && !text.empty()) {
        // Padding, when present, only ever completes the last group.
        std::size_t padding = 0;
        while (padding < 2 && text[text.size() - 1 - padding] == '=') {
            ++padding;
        }
        text.remove_suffix(padding);
    }
    // A remainder of one character carries six bits, too few for a byte; remainders of 2 and 3
    // yield one and two bytes.
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        const std::uint8_t sextet = decodeTable[static_cast<unsigned char>(c)];
        if (sextet == invalid) {
            return std::nullopt;
        }
        group = group << 6 | sextet;
        bits += 6;
        // Within a group of four, the second character leaves 4 bits over, the third 2 and the
        // fourth 0; the mask keeps only these.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(group >> bits));
            group &= (1u << bits) - 1;
        }
    }
    // Only the 4 or 2 leftover bits of a short final group can remain here.
    if (group != 0) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace tw::backend::base64
