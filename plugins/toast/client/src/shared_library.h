#pragma once

#include <filesystem>
#include <string>

namespace tw::toast {

// A native library loaded from the program's own folder; unloaded with the object.
class SharedLibrary {
public:
    // Loads "<name>.dll" on Windows (from the program's folder and System32 only), or
    // "lib<name>.so" from the executable's folder elsewhere. Throws ToastError(Unavailable).
    explicit SharedLibrary(const std::string& name);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The entry point `name`, or throws ToastError(Unavailable) naming it.
    void* symbol(const char* name) const;

    template <typename Function>
    Function* function(const char* name) const {
        return reinterpret_cast<Function*>(symbol(name));
    }

    const std::string& fileName() const { return fileName_; }

private:
    std::string fileName_;
    void* handle_ = nullptr;
};

} // namespace tw::toast
