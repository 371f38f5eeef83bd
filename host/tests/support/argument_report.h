// The report in which the tests' child programs hand back the arguments they got: the count on the
// first line, then each argument's UTF-8 bytes in hex, one line each, so that every byte survives.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tw::host::testing {

inline std::string EncodeArgumentReport(const std::vector<std::string>& arguments) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string report = std::to_string(arguments.size()) + "\n";
    for (const std::string& argument : arguments) {
        for (const unsigned char byte : argument) {
            report += kHex[byte >> 4];
            report += kHex[byte & 0xf];
        }
        report += '\n';
    }
    return report;
}

// Nothing when the report is cut short or malformed.
inline std::optional<std::vector<std::string>> DecodeArgumentReport(const std::string& report) {
    std::istringstream lines(report);
    std::string line;
    size_t count = 0;
    if (!std::getline(lines, line) || !(std::istringstream(line) >> count)) {
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    while (std::getline(lines, line)) {
        if (line.size() % 2 != 0) {
            return std::nullopt;
        }
        std::string bytes;
        for (size_t i = 0; i < line.size(); i += 2) {
            bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        }
        arguments.push_back(std::move(bytes));
    }
    if (arguments.size() != count) {
        return std::nullopt;
    }
    return arguments;
}

} // namespace tw::host::testing
