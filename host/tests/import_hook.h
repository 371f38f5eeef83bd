// ImportHook: redirects one imported function of the test program for the hook's lifetime.
//
// The host shell is linked into the test program, so its calls into Windows and into ui_engine.dll
// go through the program's import table. Replacing one entry lets a test answer for a platform
// that Wine cannot play (a monitor at 144 DPI) or see a call whose effect Wine does not keep (the
// frame's dark mode), while every other call stays real.
#pragma once

#include <vector>
#include <windows.h>

namespace tw::host::testing {

class ImportHook {
public:
    // Replaces every import of function from the module named dll (case-insensitive).
    ImportHook(const char* dll, const char* function, const void* replacement);
    ~ImportHook();

    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

    // How many import entries were replaced; 0 means the program does not import the function.
    size_t patched() const { return slots.size(); }
    // The function that the first replaced entry pointed to, for a replacement that passes calls on.
    template <typename Function>
    Function original() const {
        return slots.empty() ? nullptr : reinterpret_cast<Function>(slots.front().original);
    }

private:
    struct Slot {
        ULONG_PTR* entry;
        ULONG_PTR original;
    };
    std::vector<Slot> slots;
};

} // namespace tw::host::testing
