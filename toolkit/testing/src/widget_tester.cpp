#include "tw/testing/widget_tester.h"

#include "tw/async/ui.h"
#include "tw/ui/binding.h"
#include "tw/ui/render_box.h"
#include "tw/ui/text.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace tw::testing {

WidgetTester::WidgetTester(double width, double height, double devicePixelRatio) {
    EXPECT_EQ(headless::HeadlessView::useBundledFonts(TW_TESTING_FONT_DIR), TW_RENDER_OK);
    EXPECT_EQ(ui::bind(engine_.api()), TW_STATUS_OK);
    view().setMetrics(width, height, devicePixelRatio);
}

WidgetTester::~WidgetTester() {
    ui::WidgetsBinding::shutdown();
    engine_.runUntilIdle();
    ui::unbind();
}

void WidgetTester::pumpWidget(ui::WidgetRef widget) {
    ui::runApp(std::move(widget));
    pump();
}

void WidgetTester::pump(std::chrono::microseconds by) {
    if (by.count() > 0)
        engine_.advanceClock(by);
    view().pumpFrame();
}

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
void walk(ui::Element* root, const std::function<void(ui::Element&)>& f) {
    if (!root)
        return;
    f(*root);
    root->visitChildren([&](ui::Element& child) { walk(&child, f); });
}
ui::Element* root() {
    ui::WidgetsBinding* b = ui::WidgetsBinding::instance();
    return b ? b->rootElement() : nullptr;
}
} // namespace

std::vector<ui::Element*> WidgetTester::findText(const std::string& text) const {
    std::vector<ui::Element*> found;
    walk(root(), [&](ui::Element& e) {
        if (auto* t = dynamic_cast<const ui::Text*>(&e.widget()); t && t->data() == text)
            found.push_back(&e);
    });
    return found;
}

std::vector<ui::Element*> WidgetTester::findKey(const std::string& key) const {
    std::vector<ui::Element*> found;
    walk(root(), [&](ui::Element& e) {
        if (e.widget().key() && e.widget().key()->value == key)
            found.push_back(&e);
    });
    return found;
}

std::vector<ui::Element*> WidgetTester::findType(const std::type_info& type) const {
    std::vector<ui::Element*> found;
    walk(root(), [&](ui::Element& e) {
        if (typeid(e.widget()) == type)
            found.push_back(&e);
    });
    return found;
}

ui::Element* WidgetTester::only(const std::vector<ui::Element*>& found) {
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
    view().keyDown(key, modifiers);
    view().keyUp(key, modifiers);
}

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

bool load(const std::string& path, Image& out) {
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 4);
    if (!data)
        return false;
    out.rgba.assign(data, data + size_t(out.width) * size_t(out.height) * 4);
    stbi_image_free(data);
    return true;
}

bool copyFile(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char buffer[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = ok && std::fwrite(buffer, 1, n, out) == n;
    std::fclose(in);
    return std::fclose(out) == 0 && ok;
}

} // namespace

std::string WidgetTester::compareWithGolden(const std::string& goldenDir, const std::string& name) {
    const std::string actual = std::string(TW_TESTING_ACTUAL_DIR) + "/" + name + ".png";
    const std::string golden = goldenDir + "/" + name + ".png";
    if (view().writePng(actual) != TW_RENDER_OK)
        return "cannot write " + actual;
    const char* update = std::getenv("TW_UPDATE_GOLDENS");
    if (update && std::string(update) == "1")
        return copyFile(actual, golden) ? "" : "cannot write " + golden;
    Image want, got;
    if (!load(golden, want))
        return "no golden image " + golden + " (TW_UPDATE_GOLDENS=1 writes it)";
    if (!load(actual, got))
        return "cannot read " + actual;
    if (got.width != want.width || got.height != want.height)
        return name + ": size differs from " + golden + "; see " + actual;
    // A channel may differ by a little (floating point differs between C libraries); a few pixels
    // may differ more, none a lot.
    constexpr int kChannelSlack = 3, kFarOff = 48;
    size_t off = 0, farOff = 0;
    for (size_t i = 0; i < want.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(want.rgba[i + c]) - int(got.rgba[i + c])));
        off += worst > kChannelSlack;
        farOff += worst > kFarOff;
    }
    if (off > want.rgba.size() / 4 / 1000 || farOff > 0)
        return name + ": " + std::to_string(off) + " pixels differ (" + std::to_string(farOff) +
               " far off) from " + golden + "; see " + actual;
    return "";
}

} // namespace tw::testing
