/*
 * Runs widget tests against a headless view. The constructor installs the bundled fonts, binds the
 * UI layer to the engine's API and sets the view metrics. The destructor shuts the widgets binding
 * down, runs the engine to idle and unbinds, so one tester covers one test from start to end. pump
 * and pumpAndSettle move the engine clock and render frames. The find methods walk the element
 * tree depth-first from the binding's root; only and rectOf reduce the result to one element and
 * its global rectangle for tapping. Setup problems are reported as non-fatal gtest expectations,
 * so the test goes on running.
 */
#include "tw/testing/widget_tester.h"

#include "tw/async/ui.h"
#include "tw/render/golden.h"
#include "tw/ui/binding.h"
#include "tw/ui/render_box.h"
#include "tw/ui/text.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>


namespace tw::testing {

WidgetTester::WidgetTester(double width, double height, double devicePixelRatio) {
    EXPECT_EQ(headless::HeadlessView::useBundledFonts(TW_TESTING_FONT_DIR), TW_RENDER_OK);
    EXPECT_EQ(ui::bind(engine_.api()), TW_STATUS_OK);
    view().setMetrics(width, height, devicePixelRatio);
}

WidgetTester::~WidgetTester() {
    ui::WidgetsBinding::shutdown();
    // The order matters: the binding is shut down first, the engine then runs whatever work is
    // still queued, and only after that is the UI layer unbound.
    engine_.runUntilIdle();
    ui::unbind();
}

void WidgetTester::pumpWidget(ui::WidgetRef widget) {
    ui::runApp(std::move(widget));
    pump();
}

void WidgetTester::pump(std::chrono::microseconds by) {
    // A zero or negative duration renders a frame without moving the clock.
    if (by.count() > 0)
        engine_.advanceClock(by);
    view().pumpFrame();
}

// Pumps step-sized frames for as long as the view asks for one and returns how many were pumped;
// it returns 0 if no frame is pending. With a 100 ms step and a 1 s limit, at most 10 frames are
// pumped before a non-fatal failure is added and the loop stops.
int WidgetTester::pumpAndSettle(std::chrono::microseconds step, std::chrono::microseconds limit) {
    int frames = 0;
    std::chrono::microseconds spent{0};
    while (view().frameRequested()) {
        if (spent >= limit) {
            ADD_FAILURE() << "frames are still asked for after " << limit.count() << " us";
            break;
        }
        pump(step);
        spent += step;
        ++frames;
    }
    return frames;
}

namespace {
// Visits elements in pre-order, the parent before its children. A null root visits nothing, so
// every find returns an empty vector before any widget has been pumped.
void walk(ui::Element* root, const std::function<void(ui::Element&)>& f) {
    if (!root)
        return;
    f(*root);
    root->visitChildren([&](ui::Element& child) { walk(&child, f); });
}
ui::Element* root() {
    ui::WidgetsBinding* b = ui::WidgetsBinding::instance();
    // Null when no binding instance exists, for example after shutdown.
    return b ? b->rootElement() : nullptr;
}
} // namespace

std::vector<ui::Element*> WidgetTester::findText(const std::string& text) const {
    std::vector<ui::Element*> found;
    walk(root(), [&](ui::Element& e) {
        // Only Text widgets match, and only when their data equals the string exactly.
        if (auto* t = dynamic_cast<const ui::Text*>(&e.widget()); t && t->data() == text)
            found.push_back(&e);
    });
    return found;
}

std::vector<ui::Element*> WidgetTester::findKey(const std::string& key) const {
    std::vector<ui::Element*> found;
    walk(root(), [&](ui::Element& e) {
        // Widgets without a key are skipped before the key's value is read.
        if (e.widget().key() && e.widget().key()->value == key)
            found.push_back(&e);
    });
    return found;
}

std::vector<ui::Element*> WidgetTester::findType(const std::type_info& type) const {
    std::vector<ui::Element*> found;
    walk(root(), [&](ui::Element& e) {
        // typeid compares the exact dynamic type, so a subclass of the requested widget type does
        // not match.
        if (typeid(e.widget()) == type)
            found.push_back(&e);
    });
    return found;
}

ui::Element* WidgetTester::only(const std::vector<ui::Element*>& found) {
    // With zero or several matches it records a failure and returns null. rectOf then records a
    // second failure and returns an empty Rect, and a tap on that element lands at the empty
    // rectangle's centre.
    EXPECT_EQ(found.size(), 1u) << "expected exactly one element";
    return found.size() == 1 ? found.front() : nullptr;
}

ui::Rect WidgetTester::rectOf(const ui::Element* element) {
    ui::RenderBox* box = element ? element->findRenderObject() : nullptr;
    EXPECT_NE(box, nullptr) << "the element has no render box";
    return box ? box->globalRect() : ui::Rect{};
}

void WidgetTester::tap(ui::Offset position) {
    view().tap(position.dx, position.dy);
}

void WidgetTester::tap(const ui::Element* element) {
    tap(rectOf(element).center());
}

void WidgetTester::hover(ui::Offset position) {
    view().pointerMove(position.dx, position.dy);
}

void WidgetTester::sendKey(int32_t key, uint32_t modifiers) {
    // A key press is sent as a down event followed by an up event, both with the same modifiers.
    view().keyDown(key, modifiers);
    view().keyUp(key, modifiers);
}

// Writes the current frame to TW_TESTING_ACTUAL_DIR/name.png and compares it with
// goldenDir/name.png. It returns the comparer's failure text, or its own message when the PNG
// cannot be written.
std::string WidgetTester::compareWithGolden(const std::string& goldenDir, const std::string& name) {
    const std::string actual = std::string(TW_TESTING_ACTUAL_DIR) + "/" + name + ".png";
    const std::string golden = goldenDir + "/" + name + ".png";
    if (view().writePng(actual) != TW_RENDER_OK)
        return "cannot write " + actual;
    return render::testing::compareWithGolden(actual, golden, name).failure;
}

} // namespace tw::testing
