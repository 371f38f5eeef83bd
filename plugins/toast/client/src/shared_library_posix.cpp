/*
 * Loads the toast library on POSIX systems from the folder that holds the running executable,
 * using dlopen and dlsym. The constructor finds that folder through /proc/self/exe, opens the
 * library by absolute path and throws ToastError(Unavailable) on failure. symbol resolves entry
 * points on the open handle, and the destructor closes it.
 */
#include "shared_library.h"
#include "tw/toast/toast_client.h"

#include <dlfcn.h>
#include <unistd.h>

namespace tw::toast {
namespace {

std::filesystem::path executableFolder() {
    std::error_code error;
    // /proc/self/exe links to the running executable; when it cannot be read, no library can be
    // found and loading stops here.
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw ToastError(ToastError::Kind::Unavailable,
                         "The program's own folder is not known: " + error.message());
    return self.parent_path();
}

} // namespace

SharedLibrary::SharedLibrary(const std::string& name) : fileName_("lib" + name + ".so") {
    // An absolute path: the library comes from the program's folder, never from the search path.
    auto path = executableFolder() / fileName_;
    // RTLD_NOW resolves every undefined symbol at load, so a library with unmet dependencies fails
    // here rather than at its first call; RTLD_LOCAL keeps its symbols from other libraries.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw ToastError(ToastError::Kind::Unavailable,
                         "The toast service library " + fileName_ + " could not be loaded: " + ::dlerror());
}

SharedLibrary::~SharedLibrary() {
    if (handle_)
        ::dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const {
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address)
        throw ToastError(ToastError::Kind::Unavailable,
                         "The toast service library " + fileName_ + " has no entry point " + name);
    return address;
}

} // namespace tw::toast
