#include "store_file.h"

#include <system_error>

namespace tw::store_file {

std::string displayPath(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string temporaryPrefix(const std::filesystem::path& file) {
    return displayPath(file.filename()) + ".tmp-";
}

void removeLeftovers(const std::filesystem::path& file) {
    // Only names of our own temporary files are touched; anything else in the folder is not ours.
    auto prefix = temporaryPrefix(file);
    std::error_code error;
    for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        auto name = displayPath(it->path().filename());
        if (name.starts_with(prefix)) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

} // namespace tw::store_file
