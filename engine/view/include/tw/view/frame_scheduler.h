#pragma once

#include "tw/engine/engine.h"
#include "tw/engine/unique_function.h"
#include "tw_render.h"
#include "tw_view.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw::view {

// The frame steps of tw_view.h for one view, the same for every embedding: the app's callbacks,
// frame requests, the submitted display list, rasterising it at the view's metrics, presenting the
// pixels and then the callbacks waiting for the frame. The embedding supplies the metrics, the input
// events and a presenter; everything here runs on the engine's UI thread.
//
// Frames are scheduled as tasks on the engine's runner, at most one pending, and no sooner than
// `minFrameInterval` after the previous frame began (the display's pace; zero for none). A frame
// also runs when the app has not set its callbacks yet: the background is shown and the after-frame
// callbacks run, so an embedding that waits for a first frame never waits on the app.
class FrameScheduler {
public:
    struct Options {
        // Shows the rasterised frame. Called inside the frame, before the after-frame callbacks.
        std::function<void(const tw_pixel_buffer& pixels)> present;
        // The clipboard's text as UTF-8; nullopt when it holds none. May be empty.
        std::function<std::optional<std::string>()> clipboardText;
        engine::Clock::Duration minFrameInterval{0};
    };

    // Fills the view entries of the engine's app-face table; the engine must outlive this object,
    // and this object must be destroyed before the engine ends.
    FrameScheduler(engine::Engine& engine, Options options);
    ~FrameScheduler();
    FrameScheduler(const FrameScheduler&) = delete;
    FrameScheduler& operator=(const FrameScheduler&) = delete;

    // The scheduler that serves `engine`'s table entries, or null.
    static FrameScheduler* from(TwEngine* engine);

    // The view's size and ratio. A change reaches the app as on_metrics and brings a frame.
    void setMetrics(int32_t widthPx, int32_t heightPx, double devicePixelRatio);
    const TwViewMetrics& metrics() const { return metrics_; }

    // The colour behind everything the app draws (0xAARRGGBB, straight alpha); brings a frame.
    void setBackground(uint32_t argb);
    uint32_t background() const { return background_; }

    // Delivers an input event to the app as a task of its own; `event.time_us` is filled here.
    void deliverInput(TwInputEvent event);

    // Asks for a frame (the app's request_frame, the host's RequestFrame).
    void requestFrame();
    // Runs `callback` once after the next frame has been presented.
    void notifyAfterNextFrame(engine::UniqueFunction callback);

    // The pixels of the last frame; empty (null pixels) before the first frame.
    tw_pixel_buffer pixels() const;
    std::uint64_t framesPresented() const { return framesPresented_; }

    // The table entries.
    TwStatus setCallbacks(const TwViewCallbacks* callbacks);
    TwStatus submit(const uint8_t* list, size_t size);
    TwStatus clipboardText(char** outText, size_t* outSize);

private:
    void scheduleMetrics();
    void runFrame();
    void rasterise();

    engine::Engine& engine_;
    Options options_;
    std::optional<TwViewCallbacks> callbacks_;
    TwViewMetrics metrics_{sizeof(TwViewMetrics), 0, 0, 1.0};
    uint32_t background_ = 0xFFFFFFFFu;
    std::vector<uint8_t> list_;
    tw_surface* surface_ = nullptr;
    int32_t surfaceWidth_ = 0;
    int32_t surfaceHeight_ = 0;
    double surfaceRatio_ = 0;
    bool framePending_ = false;
    int metricsPending_ = 0;
    bool inBeginFrame_ = false;
    std::optional<engine::Clock::TimePoint> lastFrameStart_;
    std::vector<engine::UniqueFunction> afterFrame_;
    std::uint64_t framesPresented_ = 0;
    // Tasks queued by this object hold this token; they do nothing once it is gone.
    std::shared_ptr<FrameScheduler*> alive_;
};

} // namespace tw::view
