// The headless view's side of the frame protocol, driven by a bare app that speaks the table.
#include "tw/headless/headless_engine.h"
#include "tw/render/display_list_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using tw::headless::HeadlessEngine;

namespace {

// A bare app: records what the view tells it and paints one rectangle per frame.
struct BareApp {
    const TwEngineApi* api = nullptr;
    std::vector<std::string> seen;
    std::vector<int64_t> frameTimes;
    // Cleared by a test to run a frame that submits nothing.
    bool submit = true;
    // Starts at FAILED, so a later OK proves a submit inside a frame succeeded.
    TwStatus submitStatus = TW_STATUS_FAILED;

    void attach(const TwEngineApi* table) {
        api = table;
        TwViewCallbacks callbacks{};
        callbacks.struct_size = sizeof callbacks;
        callbacks.user_data = this;
        callbacks.on_metrics = [](void* self, const TwViewMetrics* m) {
            // Records the device size and the ratio truncated to an int, as in "metrics
            // 200x100@2".
            static_cast<BareApp*>(self)->seen.push_back("metrics " + std::to_string(m->width_px) + "x" +
                                                        std::to_string(m->height_px) + "@" +
                                                        std::to_string(int(m->device_pixel_ratio)));
        };
        callbacks.on_begin_frame = [](void* self, int64_t time) {
            auto& app = *static_cast<BareApp*>(self);
            app.frameTimes.push_back(time);
            if (!app.submit)
                return;
            tw::render::DisplayListWriter list;
            // A 20 x 20 rectangle at (10, 10) in logical units, as the device-pixel checks at
            // ratio 2 bear out.
            list.fillRect(10, 10, 20, 20, 0xFFE53935);
            app.submitStatus = app.api->submit_frame(app.api->engine, list.data(), list.size());
        };
        callbacks.on_input = [](void* self, const TwInputEvent* e) {
            static_cast<BareApp*>(self)->seen.push_back("input " + std::to_string(e->kind) + " " +
                                                        std::to_string(int(e->x)) + "," +
                                                        std::to_string(int(e->y)));
        };
        // The callbacks struct is a local; set_view_callbacks copies it.
        ASSERT_EQ(api->set_view_callbacks(api->engine, &callbacks), TW_STATUS_OK);
    }
};

TEST(HeadlessView, DeliversMetricsFirstThenFramesAtTheClocksTimeAndRasterisesAtTheRatio) {
    HeadlessEngine headless;
    ASSERT_EQ(tw::headless::HeadlessView::useBundledFonts(TW_TEST_FONT_DIR), TW_RENDER_OK);
    BareApp app;
    app.attach(headless.api());
    EXPECT_TRUE(app.seen.empty()) << "callbacks come as tasks, never inside the app's call";
    headless.runUntilIdle();
    EXPECT_THAT(app.seen, testing::ElementsAre("metrics 360x520@1"));
    EXPECT_TRUE(headless.view().frameRequested()) << "the first show asks for a frame";

    // 100 x 50 at ratio 2 yields the "200x100@2" record; callbacks are set, so it is delivered at
    // once.
    headless.view().setMetrics(100, 50, 2);
    // No delayed tasks are queued, so this only moves the clock, and the frame time then equals
    // now.
    headless.advanceClock(std::chrono::milliseconds(16));
    ASSERT_TRUE(headless.view().pumpFrame());
    EXPECT_THAT(app.seen, testing::ElementsAre("metrics 360x520@1", "metrics 200x100@2"));
    ASSERT_EQ(app.frameTimes.size(), 1u);
    EXPECT_EQ(app.frameTimes[0], headless.clock().now().time_since_epoch().count());
    EXPECT_EQ(app.submitStatus, TW_STATUS_OK);
    EXPECT_EQ(headless.view().lastRasterStatus(), TW_RENDER_OK);
    EXPECT_FALSE(headless.view().frameRequested());
    // The rectangle covers device pixels 20..59 at ratio 2; the rest is the white clear colour.
    EXPECT_EQ(headless.view().pixelAt(20, 20), 0xFFE53935u);
    EXPECT_EQ(headless.view().pixelAt(59, 59), 0xFFE53935u);
    EXPECT_EQ(headless.view().pixelAt(60, 60), 0xFFFFFFFFu);
    EXPECT_EQ(headless.view().pixelAt(19, 19), 0xFFFFFFFFu);

    // A frame without a submit keeps the last list; submitting outside a frame is refused.
    app.submit = false;
    ASSERT_TRUE(headless.view().pumpFrame());
    EXPECT_EQ(headless.view().pixelAt(20, 20), 0xFFE53935u);
    tw::render::DisplayListWriter list;
    // An empty list outside any frame is refused by the inFrame_ check, not by its size.
    EXPECT_EQ(app.api->submit_frame(app.api->engine, list.data(), list.size()), TW_STATUS_FAILED);

    EXPECT_EQ(app.api->request_frame(app.api->engine), TW_STATUS_OK);
    EXPECT_TRUE(headless.view().frameRequested());
}

TEST(HeadlessView, InputArrivesInPhysicalPixelsAndTheClipboardThroughAnEngineBuffer) {
    HeadlessEngine headless;
    BareApp app;
    app.attach(headless.api());
    headless.view().setMetrics(100, 100, 2);
    app.seen.clear();
    // At ratio 2 the logical tap (10, 20) arrives at (20, 40) for all three events.
    headless.view().tap(10, 20);
    // Two code points give two text events, each at the last pointer position.
    headless.view().typeText("a€");
    EXPECT_THAT(app.seen, testing::ElementsAre("input 3 20,40", "input 1 20,40", "input 2 20,40",
                                               "input 8 20,40", "input 8 20,40"));

    char* text = nullptr;
    // Preset to non-zero, so the check shows the entry zeroes it for an empty clipboard.
    size_t size = 7;
    ASSERT_EQ(app.api->clipboard_get_text(app.api->engine, &text, &size), TW_STATUS_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(size, 0u);
    headless.view().setClipboardText("12 34 56");
    ASSERT_EQ(app.api->clipboard_get_text(app.api->engine, &text, &size), TW_STATUS_OK);
    // The buffer holds exactly the 8 bytes with no terminator, hence the string built from text
    // and size.
    EXPECT_EQ(std::string(text, size), "12 34 56");
    EXPECT_EQ(app.api->free_buffer(app.api->engine, text), TW_STATUS_OK);
}

TEST(HeadlessView, TheTextEntriesLayOutParagraphs) {
    HeadlessEngine headless;
    ASSERT_EQ(tw::headless::HeadlessView::useBundledFonts(TW_TEST_FONT_DIR), TW_RENDER_OK);
    const TwEngineApi* api = headless.api();
    tw_text_style style{};
    style.struct_size = sizeof style;
    style.font_size = 13;
    tw_paragraph* paragraph = nullptr;
    // An unlimited width keeps the word on one line.
    ASSERT_EQ(api->paragraph_layout("Jetzt", 5, &style, INFINITY, &paragraph), TW_RENDER_OK);
    tw_paragraph_metrics metrics{};
    metrics.struct_size = sizeof metrics;
    ASSERT_EQ(api->paragraph_get_metrics(paragraph, &metrics), TW_RENDER_OK);
    EXPECT_GT(metrics.width, 20.0f);
    EXPECT_EQ(metrics.line_count, 1u);
    EXPECT_NE(api->paragraph_id(paragraph), 0u);
    api->paragraph_release(paragraph);
    uint32_t icons = 0;
    EXPECT_EQ(api->font_resolve(TW_TEXT_FAMILY_ICONS, 400, &icons), TW_RENDER_OK);
    // A null output pointer is refused, and render_last_error then holds a message.
    EXPECT_EQ(api->font_resolve("Segoe UI", 400, nullptr), TW_RENDER_ERR_INVALID_ARGUMENT);
    EXPECT_STRNE(api->render_last_error(), "");
}

} // namespace
