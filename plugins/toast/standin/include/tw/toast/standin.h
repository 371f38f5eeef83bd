#pragma once

// The recording stand-in's own functions, for native tests, from the very module the client loads
// (the libtoast_service.so beside the test binary), so that they see the same records.

#include "toast_standin.h"

#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace tw::toast::testing {

// One toast as the stand-in recorded it.
struct RecordedToast {
    std::int32_t id = 0;
    std::string title;
    std::optional<std::string> body;

    // Defaulted equality compares id, title and body, so tests can compare whole recorded toasts.
    friend bool operator==(const RecordedToast&, const RecordedToast&) = default;
    // Prints {id, "title", "body"} or {id, "title", no body}, for example in failed test
    // assertions.
    friend std::ostream& operator<<(std::ostream& out, const RecordedToast& toast) {
        return out << "{" << toast.id << ", \"" << toast.title << "\", "
                   << (toast.body ? "\"" + *toast.body + "\"" : std::string("no body")) << "}";
    }
};

// Copies the text, so the result stays valid after toast_standin_reset frees the records. A null
// data pointer of size 0 becomes the empty string.
inline std::string text(ToastServiceText t) {
    return std::string(t.data ? t.data : "", t.size);
}

// Opening it resets the stand-in (no records, answers yes, takes toasts), and so does closing it.
class Standin {
public:
    Standin() {
        // /proc/self/exe names the running test binary on Linux, and the library is looked up in
        // its directory.
        auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libtoast_service.so";
        module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module_)
            throw std::runtime_error(dlerror());
        reset = get<decltype(reset)>("toast_standin_reset");
        setAnswer = get<decltype(setAnswer)>("toast_standin_set_initialize_answer");
        setFailInitialize = get<decltype(setFailInitialize)>("toast_standin_set_initialize_failure");
        setRefuse = get<decltype(setRefuse)>("toast_standin_set_refuse_shows");
        setPaused = get<decltype(setPaused)>("toast_standin_set_paused");
        waitFor = get<decltype(waitFor)>("toast_standin_wait_for_completions");
        count = get<decltype(count)>("toast_standin_toast_count");
        at = get<decltype(at)>("toast_standin_toast_at");
        identityOf = get<decltype(identityOf)>("toast_standin_identity");
        reset();
    }
    ~Standin() {
        reset();
        dlclose(module_);
    }
    // Copying is forbidden because each copy's destructor would reset and dlclose the same module.
    Standin(const Standin&) = delete;
    Standin& operator=(const Standin&) = delete;

    // The toast handed over as `index`-th.
    RecordedToast toast(size_t index) const {
        // at leaves the record untouched when it answers 0. When it succeeds, has_body decides
        // whether the body text is read at all.
        ToastStandinRecord record{};
        if (!at(index, &record))
            throw std::out_of_range("the stand-in has no toast " + std::to_string(index));
        RecordedToast toast{record.id, text(record.title), std::nullopt};
        if (record.has_body)
            toast.body = text(record.body);
        return toast;
    }

    decltype(&toast_standin_reset) reset;
    decltype(&toast_standin_set_initialize_answer) setAnswer;
    decltype(&toast_standin_set_initialize_failure) setFailInitialize;
    decltype(&toast_standin_set_refuse_shows) setRefuse;
    decltype(&toast_standin_set_paused) setPaused;
    decltype(&toast_standin_wait_for_completions) waitFor;
    decltype(&toast_standin_toast_count) count;
    decltype(&toast_standin_toast_at) at;
    decltype(&toast_standin_identity) identityOf;

private:
    template <typename F>
    F get(const char* name) {
        // A missing export throws, so a constructed Standin never holds a null function pointer.
        auto f = reinterpret_cast<F>(dlsym(module_, name));
        if (!f)
            throw std::runtime_error(std::string("the stand-in has no ") + name);
        return f;
    }

    void* module_;
};

} // namespace tw::toast::testing
