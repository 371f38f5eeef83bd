/*
 * Tests the pure mapping helpers without a window: key state is passed in as KeyState values, and
 * each call's event fields are checked directly.
 */
#include "input_translation.h"

#include <gtest/gtest.h>

namespace {

using tw::win32::CharacterJoiner;
using tw::win32::KeyState;
using tw::win32::TranslateKey;
using tw::win32::TranslatePointer;

TEST(InputTranslation, CharactersJoinSurrogatesAndDropControls) {
    CharacterJoiner joiner;
    EXPECT_EQ(joiner.Feed('a'), 'a');
    EXPECT_EQ(joiner.Feed(0x00FC), 0xFCu); // ü
    EXPECT_EQ(joiner.Feed(0xD83D), std::nullopt);
    EXPECT_EQ(joiner.Feed(0xDE00), 0x1F600u); // 😀
    // The pair before cleared the pending high surrogate, so a low surrogate on its own yields
    // nothing.
    EXPECT_EQ(joiner.Feed(0xDE00), std::nullopt) << "a lone low surrogate";
    // Backspace, carriage return and DEL are control characters and give no text, while space
    // does.
    EXPECT_EQ(joiner.Feed('\b'), std::nullopt);
    EXPECT_EQ(joiner.Feed('\r'), std::nullopt);
    EXPECT_EQ(joiner.Feed(0x7F), std::nullopt);
    EXPECT_EQ(joiner.Feed(' '), uint32_t(' '));
}

TEST(InputTranslation, PointerButtonsAndWheel) {
    const KeyState none;
    // button names the button that changed and buttons every one still held per the MK flags;
    // Shift alone gives TW_MOD_SHIFT.
    auto down =
        TranslatePointer(WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, POINT{3, 4}, KeyState{true, false, false});
    ASSERT_TRUE(down);
    EXPECT_EQ(down->kind, TW_INPUT_POINTER_DOWN);
    EXPECT_EQ(down->button, uint32_t(TW_BUTTON_SECONDARY));
    EXPECT_EQ(down->buttons, uint32_t(TW_BUTTON_PRIMARY | TW_BUTTON_SECONDARY));
    EXPECT_EQ(down->modifiers, uint32_t(TW_MOD_SHIFT));
    EXPECT_EQ(down->x, 3);
    EXPECT_EQ(down->y, 4);

    // wparam 0 means no button is held after this release.
    auto up = TranslatePointer(WM_LBUTTONUP, 0, POINT{0, 0}, none);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->button, uint32_t(TW_BUTTON_PRIMARY));
    EXPECT_EQ(up->buttons, 0u);

    // Rolling towards the user by one notch: the content moves up.
    auto wheel =
        TranslatePointer(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), POINT{1, 1}, none);
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->kind, TW_INPUT_WHEEL);
    EXPECT_DOUBLE_EQ(wheel->wheel_dy, tw::win32::kWheelNotchPixels);
    EXPECT_FALSE(TranslatePointer(WM_PAINT, 0, POINT{}, none));
}

TEST(InputTranslation, KeysTheToolkitActsOn) {
    const struct {
        WPARAM vk;
        int32_t key;
    } cases[] = {{VK_BACK, TW_KEY_BACKSPACE}, {VK_DELETE, TW_KEY_DELETE},
                 {VK_LEFT, TW_KEY_LEFT},      {VK_RIGHT, TW_KEY_RIGHT},
                 {VK_HOME, TW_KEY_HOME},      {VK_END, TW_KEY_END},
                 {VK_RETURN, TW_KEY_ENTER},   {VK_TAB, TW_KEY_TAB},
                 {VK_ESCAPE, TW_KEY_ESCAPE},  {'V', TW_KEY_V},
                 {'Q', TW_KEY_OTHER},         {VK_F5, TW_KEY_OTHER}};
    for (const auto& c : cases) {
        // Control is held in every case, and native_key keeps the virtual-key code even for keys
        // mapped to TW_KEY_OTHER.
        auto event = TranslateKey(WM_KEYDOWN, c.vk, KeyState{false, true, false});
        ASSERT_TRUE(event);
        EXPECT_EQ(event->kind, TW_INPUT_KEY_DOWN);
        EXPECT_EQ(event->key, c.key) << c.vk;
        EXPECT_EQ(event->native_key, c.vk);
        EXPECT_EQ(event->modifiers, uint32_t(TW_MOD_CONTROL));
    }
    // An Alt release arrives as WM_SYSKEYUP and still yields a key-up event.
    EXPECT_EQ(TranslateKey(WM_SYSKEYUP, VK_MENU, KeyState{})->kind, TW_INPUT_KEY_UP);
}

} // namespace
