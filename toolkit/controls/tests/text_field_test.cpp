// The text field: the pairing code's filter, limit, paste cut, submit, and editing keys.
#include "tw/testing/widget_tester.h"
#include "tw/ui/basic.h"
#include "tw/ui/material_app.h"
#include "tw/ui/text_field.h"

#include <gtest/gtest.h>

using namespace tw::ui;
using tw::testing::WidgetTester;

namespace {

// Holds the controller and the recorded callbacks outside the widget tree; app() rebuilds the
// six-digit, digits-only, centred field from the current enabled flag.
struct CodeField {
    TextEditingController controller;
    std::vector<std::string> changes, submits;
    bool enabled = true;

    WidgetRef app() {
        return MaterialApp({.theme = ThemeData::fromSeed(0xFFE53935),
                            .home = Center(SizedBox(
                                {.width = 180,
                                 .child = TextField({
                                     .controller = &controller,
                                     .autofocus = true,
                                     .enabled = enabled,
                                     .keyboardType = TextInputType::number,
                                     .inputFormatters = {formatters::digitsOnly},
                                     .maxLength = 6,
                                     .textAlign = TextAlign::center,
                                     .style = {.fontSize = 30, .fontWeight = 700, .letterSpacing = 10},
                                     .decoration = {.hintText = "000000", .borderRadius = 10},
                                     .onChanged = [this](const std::string& t) { changes.push_back(t); },
                                     .onSubmitted = [this](const std::string& t) { submits.push_back(t); },
                                 })}))});
    }
};

class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        tester.pumpWidget(field.app());
        tester.pump(); // the autofocus lands after the first frame
    }
    // The field's controller outlives the tree that refers to it.
    CodeField field;
    // Declared after field, so it is destroyed first and the tree releases the controller before
    // the controller goes.
    WidgetTester tester;
};

TEST_F(TextFieldTest, KeepsOnlyDigitsAndRefusesASeventh) {
    tester.typeText("1a2 b3");
    // From "1a2 b3" the letters and the space are filtered out, leaving three accepted keystrokes.
    EXPECT_EQ(field.controller.text(), "123");
    EXPECT_EQ(field.changes, (std::vector<std::string>{"1", "12", "123"})) << "a refused letter is no change";
    // Only 4, 5 and 6 fit under the limit of six.
    tester.typeText("4567");
    EXPECT_EQ(field.controller.text(), "123456");
    // Editing inside a full field is refused too, and the caret stays where it was.
    tester.sendKey(TW_KEY_LEFT);
    // Two steps left put the caret at 4, between "1234" and "56".
    tester.sendKey(TW_KEY_LEFT);
    tester.typeText("9");
    EXPECT_EQ(field.controller.text(), "123456");
    EXPECT_EQ(field.controller.value().selectionExtent, 4u);
    // Backspace removes the 4 before the caret and leaves the caret at 3, where the 0 then goes.
    tester.sendKey(TW_KEY_BACKSPACE);
    EXPECT_EQ(field.controller.text(), "12356");
    tester.typeText("0");
    EXPECT_EQ(field.controller.text(), "123056");
    tester.sendKey(TW_KEY_HOME);
    // Home followed by Delete removes the first digit.
    tester.sendKey(TW_KEY_DELETE);
    EXPECT_EQ(field.controller.text(), "23056");
}

TEST_F(TextFieldTest, PastedInputIsFilteredThenCutToSix) {
    tester.view().setClipboardText("12 34 56 78\r\n");
    // Line breaks are dropped first, then the digit filter gives "12345678", cut to six, as a
    // single change.
    tester.sendKey(TW_KEY_V, TW_MOD_CONTROL);
    EXPECT_EQ(field.controller.text(), "123456");
    EXPECT_EQ(field.changes.size(), 1u);
    // Pasting over a selection replaces it.
    tester.sendKey(TW_KEY_A, TW_MOD_CONTROL);
    tester.view().setClipboardText("98-76");
    tester.sendKey(TW_KEY_V, TW_MOD_CONTROL);
    EXPECT_EQ(field.controller.text(), "9876");
    tester.view().setClipboardText("");
    // An empty paste changes nothing.
    tester.sendKey(TW_KEY_V, TW_MOD_CONTROL);
    EXPECT_EQ(field.controller.text(), "9876");
}

TEST_F(TextFieldTest, EnterSubmitsTheTextAndADisabledFieldTakesNothing) {
    tester.typeText("42");
    tester.sendKey(TW_KEY_ENTER);
    EXPECT_EQ(field.submits, std::vector<std::string>{"42"});

    field.enabled = false;
    tester.pumpWidget(field.app());
    // Rebuilding the field as disabled drops its focus and blocks both typing and Enter.
    tester.typeText("7");
    tester.sendKey(TW_KEY_ENTER);
    EXPECT_EQ(field.controller.text(), "42");
    EXPECT_EQ(field.submits.size(), 1u);

    // Enabled again, it takes input once clicked.
    field.enabled = true;
    tester.pumpWidget(field.app());
    // Enabled again, the field is still unfocused, since autofocus runs only in initState, so
    // typing does nothing until a tap focuses it.
    tester.typeText("7");
    EXPECT_EQ(field.controller.text(), "42");
    tester.tap(tester.rectOf(tester.only(tester.findWidgets<TextField>())).center());
    tester.typeText("7");
    EXPECT_EQ(field.controller.text().size(), 3u);
}

TEST_F(TextFieldTest, ShowsTheHintWhileEmptyAndTheTextOnceTyped) {
    // Golden images of the field, empty with its hint and focused, then with a code typed.
    const std::string golden = TW_CONTROLS_GOLDEN_DIR;
    // The empty field shows its hint, already focused by the autofocus.
    EXPECT_EQ(tester.compareWithGolden(golden, "text_field_hint_1x"), "");
    tester.typeText("123");
    // Pumps so the typed text is painted before the comparison.
    tester.pump();
    EXPECT_EQ(tester.compareWithGolden(golden, "text_field_code_1x"), "");
}

} // namespace

namespace tw::ui::formatters {
namespace {

TEST(Formatters, LengthLimitCountsCodePointsAndKeepsTheSelectionInside) {
    auto limit = lengthLimiting(3);
    TextEditingValue empty;
    // Each of the four letters takes two UTF-8 bytes, so the text is 8 bytes with the caret at 8.
    // Cut to three code points it is 6 bytes, with the caret at 6.
    TextEditingValue typed{"äöüß", 8, 8};
    TextEditingValue cut = limit(empty, typed);
    EXPECT_EQ(cut.text, "äöü");
    EXPECT_EQ(cut.selectionExtent, 6u);
    TextEditingValue full{"abc", 3, 3};
    // A full field refuses an extra character by returning the old value unchanged.
    EXPECT_EQ(limit(full, TextEditingValue{"abcd", 4, 4}), full);
    // A full field with a selection may take a replacement that fits after the cut.
    TextEditingValue selected{"abc", 0, 3};
    EXPECT_EQ(limit(selected, TextEditingValue{"wxyz", 4, 4}).text, "wxy");
}

TEST(Formatters, DigitsOnlyMovesTheCaretWithTheKeptCharacters) {
    TextEditingValue v{"1a2b", 3, 3};
    // The caret at 3 sits after "1a2"; of those characters only 1 and 2 stay, so the caret lands
    // at 2.
    EXPECT_EQ(digitsOnly({}, v), (TextEditingValue{"12", 2, 2}));
}

} // namespace
} // namespace tw::ui::formatters
