/*
 * Patches the test program's own import address table. For the named module it walks the import
 * names, and for each by-name match it saves the bound address in a slot and writes the
 * replacement over it. The destructor writes every saved address back, so calls through those
 * entries reach the real function again once the hook is gone. Only the main program's table is
 * touched, so calls made from inside loaded DLLs through their own tables are not redirected.
 */
#include "import_hook.h"

#include <cstring>

namespace tw::host::testing {

namespace {

// The protection is raised to read-write for the single store and then set back to what it was.
void Write(ULONG_PTR* entry, ULONG_PTR value) {
    DWORD old_protection = 0;
    VirtualProtect(entry, sizeof(*entry), PAGE_READWRITE, &old_protection);
    *entry = value;
    VirtualProtect(entry, sizeof(*entry), old_protection, &old_protection);
}

} // namespace

ImportHook::ImportHook(const char* dll, const char* function, const void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A program with no import directory leaves slots empty, so patched() reports 0.
    if (imports.VirtualAddress == 0) {
        return;
    }
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        // OriginalFirstThunk holds the import names; without it the bound entries give no names to
        // match, so that descriptor is passed over.
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0 ||
            descriptor->OriginalFirstThunk == 0) {
            continue;
        }
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* bound = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++bound) {
            // Imports by ordinal carry no name and so can never match function.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) {
                continue;
            }
            auto* entry = reinterpret_cast<ULONG_PTR*>(&bound->u1.Function);
            // Every matching entry is patched and saved, not only the first, and original()
            // returns the first saved address.
            slots.push_back({entry, *entry});
            Write(entry, reinterpret_cast<ULONG_PTR>(replacement));
        }
    }
}

ImportHook::~ImportHook() {
    for (const Slot& slot : slots) {
        Write(slot.entry, slot.original);
    }
}

} // namespace tw::host::testing
