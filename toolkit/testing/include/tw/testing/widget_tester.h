#pragma once

// Widget tests on the headless embedding: a tester mounts a widget as the app's root, pumps
// frames at the manual clock's time, finds elements by text, key or type, drives the pointer and
// the keyboard, and compares frames with golden images.
//
//     tw::testing::WidgetTester tester;
//     tester.pumpWidget(MyScreen());
//     tester.tap(tester.findText("Verbinden"));
//     tester.pump(std::chrono::milliseconds(100));

#include "tw/headless/headless_engine.h"
#include "tw/ui/element.h"
#include "tw/ui/geometry.h"

#include <chrono>
#include <string>
#include <typeinfo>
#include <vector>

namespace tw::testing {

class WidgetTester {
public:
    // A view of the given logical size and ratio, fonts from the build tree, no system fonts.
    explicit WidgetTester(double width = 360, double height = 520, double devicePixelRatio = 1.0);
    // Ends the binding (disposing every state) and the engine.
    ~WidgetTester();
    WidgetTester(const WidgetTester&) = delete;
    WidgetTester& operator=(const WidgetTester&) = delete;

    headless::HeadlessEngine& engine() { return engine_; }
    headless::HeadlessView& view() { return engine_.view(); }

    // Mounts `widget` as the root (or updates the root to it) and pumps one frame.
    void pumpWidget(ui::WidgetRef widget);
    // Moves the clock by `by`, running the tasks due meanwhile, then pumps one frame.
    void pump(std::chrono::microseconds by = std::chrono::microseconds(0));
    // Pumps frames `step` apart while a frame is asked for; the number of frames pumped. Fails the
    // test when frames are still asked for after `limit` of clock time (an endless animation).
    int pumpAndSettle(std::chrono::microseconds step = std::chrono::milliseconds(16),
                      std::chrono::microseconds limit = std::chrono::seconds(10));

    // Finders over the mounted tree, in tree order.
    std::vector<ui::Element*> findText(const std::string& text) const;
    std::vector<ui::Element*> findKey(const std::string& key) const;
    std::vector<ui::Element*> findType(const std::type_info& type) const;
    template <typename W>
    std::vector<ui::Element*> findWidgets() const {
        return findType(typeid(W));
    }
    // The one element found; fails the test (and answers null) when there is not exactly one.
    static ui::Element* only(const std::vector<ui::Element*>& found);
    // The element's box in the view, in logical pixels.
    static ui::Rect rectOf(const ui::Element* element);

    // Pointer and keys. tap() moves there, presses and releases the primary button.
    void tap(ui::Offset position);
    void tap(const ui::Element* element);
    void hover(ui::Offset position);
    void typeText(const std::string& utf8) { view().typeText(utf8); }
    void sendKey(int32_t key, uint32_t modifiers = 0);

    // Writes the last frame under the build tree's render-actual/NAME.png and compares it with
    // GOLDEN_DIR/NAME.png, as the renderer's golden tests do (TW_UPDATE_GOLDENS=1 rewrites the
    // golden). Empty when they match, else why not.
    std::string compareWithGolden(const std::string& goldenDir, const std::string& name);

private:
    headless::HeadlessEngine engine_;
};

} // namespace tw::testing
