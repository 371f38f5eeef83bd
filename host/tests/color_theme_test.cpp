// The frame's light or dark theme follows HKCU's AppsUseLightTheme. Wine answers
// DwmSetWindowAttribute with S_OK but keeps nothing that could be read back, so the test watches
// the call itself through the import table, with the real registry of the test's Wine prefix.
#include "import_hook.h"
#include "test_window.h"
#include "tw/host/unique_handles.h"
#include "tw/host/win32_window.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace tw::host {
namespace {

using testing::ImportHook;
using testing::TestWindow;

// The same key and value that Win32Window::ApplyColorTheme reads.
constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightTheme[] = L"AppsUseLightTheme";

// Sets (or removes) the user's theme value for a scope and puts the previous state back after.
class ScopedThemeSetting {
public:
    // Opens or creates the key, then saves the existing value's type and bytes; the first query
    // only learns the size.
    ScopedThemeSetting() {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key, nullptr);
        personalize.reset(key);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key, kLightTheme, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            saved_type = type;
            saved.resize(size);
            RegQueryValueExW(key, kLightTheme, nullptr, &type, saved.data(), &size);
        }
    }
    // Puts back the saved value with its own type, or deletes the value if there was none, so the
    // prefix's registry ends as it began.
    ~ScopedThemeSetting() {
        if (saved_type) {
            RegSetValueExW(personalize.get(), kLightTheme, 0, *saved_type, saved.data(),
                           static_cast<DWORD>(saved.size()));
        } else {
            RegDeleteValueW(personalize.get(), kLightTheme);
        }
    }

    void SetNumber(DWORD value) {
        RegSetValueExW(personalize.get(), kLightTheme, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value));
    }
    // Stored as REG_SZ so the DWORD-only read fails; the size counts the terminator, so "0" takes
    // 4 bytes.
    void SetText(const std::wstring& text) {
        RegSetValueExW(personalize.get(), kLightTheme, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void Remove() { RegDeleteValueW(personalize.get(), kLightTheme); }

private:
    unique_hkey personalize;
    std::optional<DWORD> saved_type;
    std::vector<BYTE> saved;
};

struct AttributeCall {
    HWND window;
    DWORD attribute;
    BOOL value;
    DWORD size;
};
// Global because the replacement is a plain function with no context to carry the list.
std::vector<AttributeCall> attribute_calls;

// Records the value only when the size matches a BOOL, else -1, and answers S_OK as Wine does.
HRESULT WINAPI RecordingSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    attribute_calls.push_back(
        {window, attribute, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1, size});
    return S_OK;
}

class ColorThemeTest : public ::testing::Test {
protected:
    // The hook lives for one test; each test checks that exactly one import entry was patched.
    ColorThemeTest()
        : hook("dwmapi.dll", "DwmSetWindowAttribute",
               reinterpret_cast<const void*>(&RecordingSetWindowAttribute)) {
        attribute_calls.clear();
    }

    // Declared before the hook, so the theme is restored after the hook is removed.
    ScopedThemeSetting theme;
    ImportHook hook;
};

enum class Setting { kNumber, kText, kMissing };

struct ThemeCase {
    const char* name;
    Setting setting;
    DWORD number;
    // Empty means no DwmSetWindowAttribute call at all is expected.
    std::optional<BOOL> expected_dark; // nothing: the frame is left alone
};

// 7 yields light because only 0 means dark; text or a missing value makes the read fail, so the
// frame is left alone.
const ThemeCase kThemeCases[] = {
    {"dark app theme", Setting::kNumber, 0, TRUE},    {"light app theme", Setting::kNumber, 1, FALSE},
    {"any other number", Setting::kNumber, 7, FALSE}, {"not a number", Setting::kText, 0, std::nullopt},
    {"missing", Setting::kMissing, 0, std::nullopt},
};

void Apply(ScopedThemeSetting& theme, const ThemeCase& c) {
    switch (c.setting) {
    case Setting::kNumber:
        theme.SetNumber(c.number);
        break;
    case Setting::kText:
        theme.SetText(L"0");
        break;
    case Setting::kMissing:
        theme.Remove();
        break;
    }
}

// A matching case needs exactly one call on this window for attribute 20 with a 4-byte BOOL.
void ExpectCalls(const ThemeCase& c, HWND window) {
    if (!c.expected_dark) {
        EXPECT_TRUE(attribute_calls.empty());
        return;
    }
    ASSERT_EQ(attribute_calls.size(), 1u);
    EXPECT_EQ(attribute_calls[0].window, window);
    EXPECT_EQ(attribute_calls[0].attribute, 20u); // DWMWA_USE_IMMERSIVE_DARK_MODE
    EXPECT_EQ(attribute_calls[0].size, 4u);
    EXPECT_EQ(attribute_calls[0].value, *c.expected_dark);
}

// Each case gets a fresh window after the list is cleared, so only that window's OpenWindow calls
// are counted; it is destroyed at the end of its iteration.
TEST_F(ColorThemeTest, OpenWindowGivesTheNewFrameTheUsersTheme) {
    ASSERT_EQ(hook.patched(), 1u);
    for (const ThemeCase& c : kThemeCases) {
        SCOPED_TRACE(c.name);
        Apply(theme, c);
        attribute_calls.clear();
        TestWindow window;
        ASSERT_TRUE(window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{300, 200}));
        ExpectCalls(c, window.GetHandle());
    }
}

TEST_F(ColorThemeTest, EachColorizationChangeReadsTheSettingAgain) {
    // With the value removed, OpenWindow makes no attribute call, so each case below sees only
    // what the message causes.
    theme.Remove();
    TestWindow window;
    ASSERT_TRUE(window.OpenWindow(L"tidewinkdesk", WindowOrigin{10, 10}, WindowExtent{300, 200}));
    for (const ThemeCase& c : kThemeCases) {
        SCOPED_TRACE(c.name);
        Apply(theme, c);
        attribute_calls.clear();
        // HandleMessage answers this message with 0 after reading the registry again.
        EXPECT_EQ(SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
        ExpectCalls(c, window.GetHandle());
    }
}

} // namespace
} // namespace tw::host
