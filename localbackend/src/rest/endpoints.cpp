/*
 * Finds where the authentication emulator, the document store and the pairing service listen.
 * fromTestEnvironment takes the env file's path from an environment variable, and fromEnvFile
 * parses that KEY=value file into an Endpoints.
 */
#include "tw/localbackend/endpoints.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace tw::localbackend {

Endpoints Endpoints::fromEnvFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read the local backend's env file " + path.string());
    std::map<std::string, std::string> values;
    // Lines are taken verbatim and nothing is trimmed. Blank and # lines are skipped and lines
    // without = are ignored. The key ends at the first =, so A=b=c gives the value b=c, and a
    // repeated key keeps its last value.
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#')
            continue;
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // A variable that is absent or set to an empty value is an error naming the file and the
    // variable.
    const auto value = [&](const char* name) {
        const auto it = values.find(name);
        if (it == values.end() || it->second.empty())
            throw std::runtime_error(path.string() + " does not set " + name);
        return it->second;
    };
    return Endpoints{HostPort::parse(value(kAuthHostVariable)),
                     HostPort::parse(value(kFirestoreHostVariable)), value(kPairingUrlVariable)};
}

Endpoints Endpoints::fromTestEnvironment() {
    // An unset or empty variable is refused here, before any file is opened.
    const char* path = std::getenv(kEnvFileVariable);
    if (path == nullptr || *path == '\0')
        throw std::runtime_error(std::string(kEnvFileVariable) +
                                 " is not set: run this test under ctest, which starts the local backend");
    return fromEnvFile(path);
}

} // namespace tw::localbackend
