/*
 * Drives FrameScheduler through a headless engine whose clock the tests advance, with RecordingApp
 * standing in as the app behind the function table. Each test checks the log of calls, what the
 * presenter received, or the table itself: metrics arriving before the frame drawn at them, the
 * submitted list rasterised at the view's size, frames without app callbacks, refused submits
 * outside a frame, the 16 ms pace, input, the clipboard, and table entries cleared when the
 * scheduler goes.
 */
#include "tw/headless/headless_engine.h"
#include "tw/render/display_list_writer.h"
#include "tw/view/frame_scheduler.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A stand-in app: records what the engine calls and submits `list` on each frame.
struct RecordingApp {
    const TwEngineApi* api = nullptr;
    std::vector<std::string> log;
    std::vector<uint8_t> list;
    // -1 marks that no submit has happened yet.
    TwStatus lastSubmit = -1;
    int requestsInFrame = 0;

    static void onMetrics(void* self, const TwViewMetrics* m) {
        static_cast<RecordingApp*>(self)->log.push_back("metrics " + std::to_string(m->width_px) + "x" +
                                                        std::to_string(m->height_px) + "@" +
                                                        std::to_string(m->device_pixel_ratio).substr(0, 4));
    }
    static void onBeginFrame(void* raw, int64_t) {
        auto* self = static_cast<RecordingApp*>(raw);
        self->log.push_back("frame");
        // Submits from inside on_begin_frame, the only point where the scheduler accepts a list.
        if (!self->list.empty())
            self->lastSubmit =
                self->api->submit_frame(self->api->engine, self->list.data(), self->list.size());
        // Requests made here, inside a frame, are what the pacing test counts.
        for (int i = 0; i < self->requestsInFrame; ++i)
            self->api->request_frame(self->api->engine);
    }
    static void onInput(void* self, const TwInputEvent* e) {
        static_cast<RecordingApp*>(self)->log.push_back("input " + std::to_string(e->kind));
    }
    TwViewCallbacks callbacks() {
        return TwViewCallbacks{sizeof(TwViewCallbacks), this, &onMetrics, &onBeginFrame, &onInput};
    }
};

class FrameSchedulerTest : public ::testing::Test {
protected:
    FrameSchedulerTest()
        : scheduler(headless.engine(), tw::view::FrameScheduler::Options{
                                           [this](const tw_pixel_buffer& p) {
                                               // Records the first pixel, or 0 when the buffer has
                                               // no width.
                                               presented.push_back(p.width ? p.pixels[0] : 0);
                                               app.log.push_back("present");
                                           },
                                           [] { return std::optional<std::string>("Grüße"); }, 16ms}) {
        app.api = headless.api();
    }

    tw::headless::HeadlessEngine headless;
    RecordingApp app;
    std::vector<uint32_t> presented;
    // Declared last, so it is built after the engine and the members its presenter touches, and
    // destroyed first, before the engine ends.
    tw::view::FrameScheduler scheduler;
};

TEST_F(FrameSchedulerTest, MetricsComeFirstThenOneFrameForManyRequests) {
    scheduler.setMetrics(40, 30, 1.5);
    TwViewCallbacks callbacks = app.callbacks();
    // The frame asked for by setMetrics is already pending, so this call only queues the metrics;
    // the frame task runs first, finds metrics pending, and re-posts itself behind them.
    ASSERT_EQ(app.api->set_view_callbacks(app.api->engine, &callbacks), TW_STATUS_OK);
    app.api->request_frame(app.api->engine);
    app.api->request_frame(app.api->engine);
    EXPECT_TRUE(app.log.empty()) << "callbacks never run inside the app's call";
    headless.advanceClock(100ms);
    // Two request_frame calls and the pending frame from setMetrics still give a single frame.
    EXPECT_EQ(app.log, (std::vector<std::string>{"metrics 40x30@1.50", "frame", "present"}));
    scheduler.setMetrics(50, 30, 1.5);
    headless.advanceClock(100ms);
    // Three more entries: the new metrics, then a frame and its present.
    EXPECT_EQ(app.log.size(), 6u);
    EXPECT_EQ(app.log[3], "metrics 50x30@1.50");
}

TEST_F(FrameSchedulerTest, SubmittedListIsRasterisedAtTheViewsSizeAndAfterFrameCallbacksFollow) {
    scheduler.setMetrics(20, 10, 2.0);
    tw::render::DisplayListWriter writer;
    // At ratio 2 the 20x10-pixel view is 10x5 logical units, so this rectangle covers every pixel,
    // including the first one the presenter records.
    writer.fillRect(0, 0, 10, 5, 0xFF00FF00u);
    app.list = writer.bytes();
    TwViewCallbacks callbacks = app.callbacks();
    app.api->set_view_callbacks(app.api->engine, &callbacks);
    scheduler.notifyAfterNextFrame([this] { app.log.push_back("after"); });
    headless.advanceClock(100ms);
    EXPECT_EQ(app.lastSubmit, TW_STATUS_OK);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0], 0xFF00FF00u);
    tw_pixel_buffer pixels = scheduler.pixels();
    EXPECT_EQ(pixels.width, 20);
    EXPECT_EQ(pixels.height, 10);
    EXPECT_EQ(app.log.back(), "after");
    // Only once: a later frame does not run it again.
    scheduler.requestFrame();
    headless.advanceClock(100ms);
    // The after-frame callback list is swapped out per frame, so the second frame finds it empty.
    EXPECT_EQ(std::count(app.log.begin(), app.log.end(), "after"), 1);
}

TEST_F(FrameSchedulerTest, FrameRunsWithoutAppCallbacksAndShowsTheBackground) {
    scheduler.setMetrics(4, 4, 1.0);
    scheduler.setBackground(0xFF112233u);
    bool after = false;
    // No app callbacks are set; the frame brought by setMetrics and setBackground still presents
    // the background and runs this.
    scheduler.notifyAfterNextFrame([&] { after = true; });
    headless.advanceClock(100ms);
    EXPECT_TRUE(after);
    ASSERT_FALSE(presented.empty());
    EXPECT_EQ(presented.back(), 0xFF112233u);
}

TEST_F(FrameSchedulerTest, SubmitOutsideAFrameIsRefused) {
    tw::render::DisplayListWriter writer;
    // Called outside on_begin_frame, so the list is refused before it is read.
    EXPECT_EQ(app.api->submit_frame(app.api->engine, writer.data(), writer.size()),
              TW_STATUS_INVALID_ARGUMENT);
}

TEST_F(FrameSchedulerTest, FramesRequestedFromAFrameKeepTheDisplaysPace) {
    scheduler.setMetrics(4, 4, 1.0);
    app.requestsInFrame = 1;
    TwViewCallbacks callbacks = app.callbacks();
    app.api->set_view_callbacks(app.api->engine, &callbacks);
    // Runs only due tasks: the first frame, whose own request is scheduled 16 ms after it began.
    headless.runUntilIdle();
    const auto frames = [&] {
        return std::count(app.log.begin(), app.log.end(), "frame");
    };
    EXPECT_EQ(frames(), 1);
    headless.advanceClock(15ms);
    EXPECT_EQ(frames(), 1);
    headless.advanceClock(1ms);
    EXPECT_EQ(frames(), 2);
    headless.advanceClock(160ms);
    // Frames start every 16 ms: after 16 ms of the clock there are 2, and 160 ms more bring 10
    // more, 12 in all.
    EXPECT_EQ(frames(), 12);
}

TEST_F(FrameSchedulerTest, InputAndClipboard) {
    TwViewCallbacks callbacks = app.callbacks();
    app.api->set_view_callbacks(app.api->engine, &callbacks);
    TwInputEvent event{};
    event.kind = TW_INPUT_TEXT;
    event.codepoint = 'a';
    scheduler.deliverInput(event);
    headless.runUntilIdle();
    EXPECT_NE(std::find(app.log.begin(), app.log.end(), "input 8"), app.log.end());

    char* text = nullptr;
    size_t size = 0;
    ASSERT_EQ(app.api->clipboard_get_text(app.api->engine, &text, &size), TW_STATUS_OK);
    // The UTF-8 bytes come back whole, with size excluding the terminating NUL.
    EXPECT_EQ(std::string(text, size), "Grüße");
    EXPECT_EQ(app.api->free_buffer(app.api->engine, text), TW_STATUS_OK);
}

TEST(FrameSchedulerEnd, TableEntriesAreClearedWithTheScheduler) {
    tw::headless::HeadlessEngine headless;
    {
        tw::view::FrameScheduler scheduler(headless.engine(), {});
        EXPECT_NE(headless.api()->request_frame, nullptr);
    }
    // The destructor nulls the view entries, so the table no longer reaches a gone scheduler.
    EXPECT_EQ(headless.api()->request_frame, nullptr);
}

} // namespace
