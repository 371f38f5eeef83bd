/*
 * Runs one view's frame loop on the engine's task runner and serves the view entries of the
 * engine's app-face table through a per-engine lookup. Metric changes, input, frame requests and
 * after-frame callbacks all become posted tasks carrying the shared alive_ token, which the
 * destructor nulls so late tasks do nothing. A frame waits for any queued metrics task, calls
 * on_begin_frame (the only window where submit is accepted), rasterises the stored list onto a
 * lazily made surface, hands the pixels to the presenter, and then runs the callbacks that were
 * waiting.
 */
#include "tw/view/frame_scheduler.h"

#include "tw_display_list.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace tw::view {

namespace {

// Which scheduler serves which engine's table. UI thread only, like the table's entries.
std::map<TwEngine*, FrameScheduler*>& schedulers() {
    // A function-local static, so the map exists before the first scheduler registers in it.
    static std::map<TwEngine*, FrameScheduler*> map;
    return map;
}

TwStatus setViewCallbacks(TwEngine* engine, const TwViewCallbacks* callbacks) {
    FrameScheduler* scheduler = FrameScheduler::from(engine);
    return scheduler ? scheduler->setCallbacks(callbacks) : TW_STATUS_INVALID_ARGUMENT;
}

TwStatus requestFrameEntry(TwEngine* engine) {
    FrameScheduler* scheduler = FrameScheduler::from(engine);
    if (!scheduler)
        return TW_STATUS_INVALID_ARGUMENT;
    scheduler->requestFrame();
    return TW_STATUS_OK;
}

TwStatus submitFrame(TwEngine* engine, const uint8_t* list, size_t size) {
    FrameScheduler* scheduler = FrameScheduler::from(engine);
    return scheduler ? scheduler->submit(list, size) : TW_STATUS_INVALID_ARGUMENT;
}

TwStatus clipboardGetText(TwEngine* engine, char** outText, size_t* outSize) {
    FrameScheduler* scheduler = FrameScheduler::from(engine);
    return scheduler ? scheduler->clipboardText(outText, outSize) : TW_STATUS_INVALID_ARGUMENT;
}

// Pairs with the malloc in clipboardText, the one buffer this table hands out.
TwStatus freeBuffer(TwEngine*, void* buffer) {
    std::free(buffer);
    return TW_STATUS_OK;
}

// Logical size for a physical one. The rasteriser rounds up again, so a hair less than the exact
// quotient keeps ceil(logical * ratio) at the physical size.
float logicalSide(int32_t px, double ratio) {
    // Example: px 40 at ratio 1.5 gives about 26.6666640 rather than 26.6666667, so the product is
    // just under 40; if float rounding landed a hair above the quotient, rounding up would give
    // 41.
    return static_cast<float>(px / ratio * (1.0 - 1e-7));
}

} // namespace

FrameScheduler::FrameScheduler(engine::Engine& engine, Options options)
    : engine_(engine), options_(std::move(options)), alive_(std::make_shared<FrameScheduler*>(this)) {
    schedulers()[engine_.handle()] = this;
    TwEngineApi& api = engine_.api();
    api.set_view_callbacks = &setViewCallbacks;
    api.request_frame = &requestFrameEntry;
    api.submit_frame = &submitFrame;
    api.clipboard_get_text = &clipboardGetText;
    api.free_buffer = &freeBuffer;
}

FrameScheduler::~FrameScheduler() {
    *alive_ = nullptr;
    schedulers().erase(engine_.handle());
    TwEngineApi& api = engine_.api();
    api.set_view_callbacks = nullptr;
    api.request_frame = nullptr;
    api.submit_frame = nullptr;
    api.clipboard_get_text = nullptr;
    api.free_buffer = nullptr;
    // The surface is owned here; it exists only once a frame has rasterised at a non-zero size.
    if (surface_)
        tw_surface_release(surface_);
}

FrameScheduler* FrameScheduler::from(TwEngine* engine) {
    auto it = schedulers().find(engine);
    return it == schedulers().end() ? nullptr : it->second;
}

void FrameScheduler::setMetrics(int32_t widthPx, int32_t heightPx, double devicePixelRatio) {
    if (widthPx < 0)
        widthPx = 0;
    if (heightPx < 0)
        heightPx = 0;
    // Written as !(x > 0) so a NaN ratio is caught as well; 0, a negative ratio, NaN or one above
    // the renderer's maximum all become 1.0.
    if (!(devicePixelRatio > 0) || devicePixelRatio > TW_RENDER_MAX_PIXEL_RATIO)
        devicePixelRatio = 1.0;
    // Unchanged metrics post nothing and request no frame.
    if (widthPx == metrics_.width_px && heightPx == metrics_.height_px &&
        devicePixelRatio == metrics_.device_pixel_ratio)
        return;
    metrics_.width_px = widthPx;
    metrics_.height_px = heightPx;
    metrics_.device_pixel_ratio = devicePixelRatio;
    // Posted before the frame request, and runFrame also waits while the counter is raised, so the
    // app sees the new size before the frame drawn at it.
    scheduleMetrics();
    requestFrame();
}

void FrameScheduler::setBackground(uint32_t argb) {
    if (argb == background_)
        return;
    background_ = argb;
    requestFrame();
}

void FrameScheduler::scheduleMetrics() {
    if (!callbacks_ || !callbacks_->on_metrics)
        return;
    // Counts metrics tasks in flight; runFrame defers while it is above zero.
    ++metricsPending_;
    engine_.taskRunner().post([alive = alive_] {
        FrameScheduler* self = *alive;
        // Decremented before the callback check, so the counter falls even when the task delivers
        // nothing.
        if (self)
            --self->metricsPending_;
        if (self && self->callbacks_ && self->callbacks_->on_metrics) {
            // Read when the task runs, not when it was posted, so two quick changes deliver the
            // latest metrics twice.
            const TwViewMetrics metrics = self->metrics_;
            self->callbacks_->on_metrics(self->callbacks_->user_data, &metrics);
        }
    });
}

void FrameScheduler::deliverInput(TwInputEvent event) {
    event.struct_size = sizeof(TwInputEvent);
    // Stamped when the host delivers the event, not when the app's task runs.
    event.time_us = engine_.clock().now().time_since_epoch().count();
    engine_.taskRunner().post([alive = alive_, event] {
        FrameScheduler* self = *alive;
        if (self && self->callbacks_ && self->callbacks_->on_input)
            self->callbacks_->on_input(self->callbacks_->user_data, &event);
    });
}

void FrameScheduler::requestFrame() {
    // At most one frame task is pending; further requests before it runs are merged into it.
    if (framePending_)
        return;
    framePending_ = true;
    engine::Clock::Duration delay{0};
    if (lastFrameStart_ && options_.minFrameInterval.count() > 0) {
        const engine::Clock::TimePoint due = *lastFrameStart_ + options_.minFrameInterval;
        const engine::Clock::TimePoint now = engine_.clock().now();
        // Example: last frame began at 100 ms, interval 16 ms, now 105 ms: delay is 11 ms; at 120
        // ms the delay stays zero.
        if (due > now)
            delay = due - now;
    }
    engine_.taskRunner().postDelayed(
        [alive = alive_] {
            if (FrameScheduler* self = *alive)
                self->runFrame();
        },
        delay);
}

void FrameScheduler::notifyAfterNextFrame(engine::UniqueFunction callback) {
    // Brings no frame by itself; the callback waits for a frame that something else requests.
    afterFrame_.push_back(std::move(callback));
}

TwStatus FrameScheduler::setCallbacks(const TwViewCallbacks* callbacks) {
    if (!callbacks || callbacks->struct_size < sizeof(TwViewCallbacks))
        return TW_STATUS_INVALID_ARGUMENT;
    // Copied, so the app's struct need not outlive this call; the current metrics are then
    // delivered, even when unchanged, so the app learns its size.
    callbacks_ = *callbacks;
    scheduleMetrics();
    requestFrame();
    return TW_STATUS_OK;
}

TwStatus FrameScheduler::submit(const uint8_t* list, size_t size) {
    // Only accepted from inside on_begin_frame; a null list with size 0 clears the stored list, so
    // the next raster uses the built-in empty list.
    if (!inBeginFrame_ || (!list && size != 0))
        return TW_STATUS_INVALID_ARGUMENT;
    // Copied; the stored list stays until the next submit, so a frame whose app submits nothing
    // redraws the previous list.
    list_.assign(list, list + size);
    return TW_STATUS_OK;
}

TwStatus FrameScheduler::clipboardText(char** outText, size_t* outSize) {
    if (!outText || !outSize)
        return TW_STATUS_INVALID_ARGUMENT;
    *outText = nullptr;
    *outSize = 0;
    std::optional<std::string> text = options_.clipboardText ? options_.clipboardText() : std::nullopt;
    // No text and empty text both answer OK with a null pointer and size 0.
    if (!text || text->empty())
        return TW_STATUS_OK;
    char* buffer = static_cast<char*>(std::malloc(text->size() + 1));
    if (!buffer)
        return TW_STATUS_FAILED;
    std::memcpy(buffer, text->data(), text->size());
    // NUL-terminated for C callers, though *outSize excludes the terminator; the caller frees it
    // through free_buffer.
    buffer[text->size()] = '\0';
    *outText = buffer;
    *outSize = text->size();
    return TW_STATUS_OK;
}

tw_pixel_buffer FrameScheduler::pixels() const {
    tw_pixel_buffer buffer{};
    buffer.struct_size = sizeof(buffer);
    // Before the first frame surface_ is null and the zeroed buffer is returned; a failed read
    // also yields null pixels.
    if (surface_ && tw_surface_get_pixels(surface_, &buffer) != TW_RENDER_OK)
        buffer = tw_pixel_buffer{sizeof(tw_pixel_buffer), nullptr, 0, 0, 0};
    return buffer;
}

void FrameScheduler::runFrame() {
    if (metricsPending_ > 0) {
        // The app sees the metrics a frame is drawn at before the frame: come back after them.
        engine_.taskRunner().post([alive = alive_] {
            if (FrameScheduler* self = *alive)
                self->runFrame();
        });
        return;
    }
    framePending_ = false;
    // Set before the app draws, so the pace in requestFrame is measured between frame starts;
    // requests made inside on_begin_frame are already spaced from here.
    lastFrameStart_ = engine_.clock().now();
    if (callbacks_ && callbacks_->on_begin_frame) {
        inBeginFrame_ = true;
        callbacks_->on_begin_frame(callbacks_->user_data, lastFrameStart_->time_since_epoch().count());
        inBeginFrame_ = false;
    }
    rasterise();
    // Callbacks may ask for more frames or add callbacks for the next one.
    std::vector<engine::UniqueFunction> waiting;
    // Swapped out first, so callbacks added while these run wait for the next frame instead of
    // running now.
    waiting.swap(afterFrame_);
    // A local copy of the token, so if a callback destroys the scheduler the check below can still
    // read it and no member is touched afterwards.
    std::shared_ptr<FrameScheduler*> alive = alive_;
    for (engine::UniqueFunction& callback : waiting) {
        callback();
        if (!*alive)
            return;
    }
}

void FrameScheduler::rasterise() {
    // A zero-sized view presents nothing and counts no frame, but runFrame still runs the
    // after-frame callbacks.
    if (metrics_.width_px <= 0 || metrics_.height_px <= 0)
        return;
    const double ratio = metrics_.device_pixel_ratio;
    const float width = logicalSide(metrics_.width_px, ratio);
    const float height = logicalSide(metrics_.height_px, ratio);
    tw_render_status status = TW_RENDER_OK;
    if (!surface_)
        status = tw_surface_create(width, height, static_cast<float>(ratio), &surface_);
    else if (surfaceWidth_ != metrics_.width_px || surfaceHeight_ != metrics_.height_px ||
             surfaceRatio_ != ratio)
        status = tw_surface_resize(surface_, width, height, static_cast<float>(ratio));
    if (status != TW_RENDER_OK) {
        std::fprintf(stderr, "ui_engine: no frame buffer for %dx%d: %s\n", metrics_.width_px,
                     metrics_.height_px, tw_render_last_error());
        // The surface fields stay as they were, so the next frame tries the create or resize
        // again; no present happens for this frame.
        return;
    }
    surfaceWidth_ = metrics_.width_px;
    surfaceHeight_ = metrics_.height_px;
    surfaceRatio_ = ratio;
    // A fixed eight-byte list carrying TW_DL_VERSION as two bytes, low byte first, drawn when the
    // app has submitted nothing.
    static const uint8_t emptyList[] = {'T', 'W', 'D', 'L', TW_DL_VERSION & 0xFF, TW_DL_VERSION >> 8, 0, 0};
    const bool hasList = !list_.empty();
    status = tw_surface_draw(surface_, hasList ? list_.data() : emptyList,
                             hasList ? list_.size() : sizeof(emptyList), background_);
    if (status == TW_RENDER_ERR_MALFORMED) {
        // A broken list is the app's fault; the view shows the background rather than stale pixels
        // of another size, and the list is dropped so the next frame does not repeat the message.
        std::fprintf(stderr, "ui_engine: the frame's display list was refused: %s\n", tw_render_last_error());
        list_.clear();
        tw_surface_draw(surface_, emptyList, sizeof(emptyList), background_);
    } else if (status != TW_RENDER_OK && status != TW_RENDER_ERR_MISSING_RESOURCE) {
        std::fprintf(stderr, "ui_engine: the frame was not drawn: %s\n", tw_render_last_error());
    }
    ++framesPresented_;
    if (options_.present)
        options_.present(pixels());
}

} // namespace tw::view
