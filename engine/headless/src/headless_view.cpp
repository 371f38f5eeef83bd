/*
 * Implements the headless view by patching the engine's entry table: ViewEntries supplies the
 * view, frame and clipboard entries, and the text entries point straight at the tw_ font and
 * paragraph functions. Each entry finds its HeadlessView through the engine's embedding data, set
 * in the constructor and cleared in the destructor only while it still points here. Metrics and
 * input reach the app as posted tasks that are then drained, so they never run inside the app's
 * own call into the table. pumpFrame opens the only window in which submit_frame is accepted, then
 * rasterises the kept list onto a surface sized from the metrics.
 */
#include "tw/headless/headless_view.h"

#include "tw_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tw::headless {

// The table's view entries. They only record: frames are pumped by the test.
struct ViewEntries {
    static TwStatus setViewCallbacks(TwEngine* engine, const TwViewCallbacks* callbacks) {
        HeadlessView* view = HeadlessView::from(engine);
        // A callbacks struct smaller than the one this view knows is refused, so later fields are
        // never read past its end.
        if (!view || !callbacks || callbacks->struct_size < sizeof(TwViewCallbacks))
            return TW_STATUS_INVALID_ARGUMENT;
        // The app's struct is copied, so it need not outlive this call.
        view->callbacks_ = *callbacks;
        view->hasCallbacks_ = true;
        // The metrics come first, before any frame, and the first show asks for a frame.
        view->deliverMetrics();
        view->frameRequested_ = true;
        return TW_STATUS_OK;
    }

    static TwStatus requestFrame(TwEngine* engine) {
        HeadlessView* view = HeadlessView::from(engine);
        if (!view)
            return TW_STATUS_INVALID_ARGUMENT;
        view->frameRequested_ = true;
        return TW_STATUS_OK;
    }

    static TwStatus submitFrame(TwEngine* engine, const uint8_t* list, size_t size) {
        HeadlessView* view = HeadlessView::from(engine);
        // A null list passes only with size 0, which stores an empty list.
        if (!view || (!list && size > 0))
            return TW_STATUS_INVALID_ARGUMENT;
        if (!view->inFrame_)
            return TW_STATUS_FAILED; // only valid inside on_begin_frame
        // The bytes are copied; pumpFrame adopts them into displayList_ only when
        // submittedThisFrame_ is set.
        view->submitted_.assign(list, list + size);
        view->submittedThisFrame_ = true;
        return TW_STATUS_OK;
    }

    static TwStatus clipboardGetText(TwEngine* engine, char** outText, size_t* outSize) {
        HeadlessView* view = HeadlessView::from(engine);
        if (!view || !outText || !outSize)
            return TW_STATUS_INVALID_ARGUMENT;
        *outText = nullptr;
        *outSize = 0;
        // The outputs were reset above, so an empty clipboard answers OK with null and 0.
        if (view->clipboard_.empty())
            return TW_STATUS_OK;
        // Exactly the text's bytes, with no terminator, so the app must read outSize; the caller
        // hands the buffer back to free_buffer, which frees it with std::free.
        auto* buffer = static_cast<char*>(std::malloc(view->clipboard_.size()));
        if (!buffer)
            return TW_STATUS_FAILED;
        std::memcpy(buffer, view->clipboard_.data(), view->clipboard_.size());
        *outText = buffer;
        *outSize = view->clipboard_.size();
        return TW_STATUS_OK;
    }

    static TwStatus freeBuffer(TwEngine* engine, void* buffer) {
        if (!HeadlessView::from(engine))
            return TW_STATUS_INVALID_ARGUMENT;
        std::free(buffer);
        return TW_STATUS_OK;
    }
};

HeadlessView::HeadlessView(engine::Engine& engine) : engine_(engine) {
    // At ratio 1 these device pixels equal the 360 x 520 logical size the view starts at.
    metrics_.struct_size = sizeof metrics_;
    metrics_.width_px = 360;
    metrics_.height_px = 520;
    metrics_.device_pixel_ratio = 1.0;
    // from() reads this back to map a TwEngine to this view.
    engine_.setEmbeddingData(this);

    TwEngineApi& api = engine_.api();
    api.set_view_callbacks = &ViewEntries::setViewCallbacks;
    api.request_frame = &ViewEntries::requestFrame;
    api.submit_frame = &ViewEntries::submitFrame;
    api.clipboard_get_text = &ViewEntries::clipboardGetText;
    api.free_buffer = &ViewEntries::freeBuffer;
    api.font_resolve = &tw_font_resolve;
    api.font_get_metrics = &tw_font_get_metrics;
    api.paragraph_layout = &tw_paragraph_layout;
    api.paragraph_release = &tw_paragraph_release;
    api.paragraph_id = &tw_paragraph_id;
    api.paragraph_get_metrics = &tw_paragraph_get_metrics;
    api.paragraph_get_line = &tw_paragraph_get_line;
    api.render_last_error = &tw_render_last_error;
}

HeadlessView::~HeadlessView() {
    if (surface_)
        tw_surface_release(surface_);
    // Cleared only while it still points here, so data set by another object is left alone.
    if (engine_.embeddingData() == this)
        engine_.setEmbeddingData(nullptr);
}

HeadlessView* HeadlessView::from(TwEngine* engine) {
    engine::Engine* owner = engine::Engine::from(engine);
    // Null when engine::Engine::from finds no owner.
    return owner ? static_cast<HeadlessView*>(owner->embeddingData()) : nullptr;
}

tw_render_status HeadlessView::useBundledFonts(const std::string& assetFontDir) {
    static const std::string noSystemFonts = assetFontDir + "/no-system-fonts";
    // Zero-initialised, so every field not set below stays zero.
    tw_font_config config{};
    config.struct_size = sizeof config;
    config.asset_font_dir = assetFontDir.c_str();
    config.system_font_dir = noSystemFonts.c_str();
    return tw_fonts_configure(&config);
}

void HeadlessView::setMetrics(double logicalWidth, double logicalHeight, double devicePixelRatio) {
    metrics_.device_pixel_ratio = devicePixelRatio;
    // Example: 100 x 50 at ratio 2 gives 200 x 100; a width of 100.3 at ratio 1.5 gives
    // ceil(150.45) = 151. Before the app sets callbacks only the stored metrics change, and
    // set_view_callbacks delivers them later.
    metrics_.width_px = static_cast<int32_t>(std::ceil(logicalWidth * devicePixelRatio));
    metrics_.height_px = static_cast<int32_t>(std::ceil(logicalHeight * devicePixelRatio));
    if (hasCallbacks_) {
        deliverMetrics();
        frameRequested_ = true;
        // The posted on_metrics runs here, so the app knows the new size before the next
        // pumpFrame.
        engine_.taskRunner().runUntilIdle();
    }
}

void HeadlessView::deliverMetrics() {
    // The metrics are captured by value when posted, so a later setMetrics does not change what
    // this task delivers.
    engine_.taskRunner().post([this, metrics = metrics_] {
        if (hasCallbacks_ && callbacks_.on_metrics)
            callbacks_.on_metrics(callbacks_.user_data, &metrics);
    });
}

// The logical size is recovered by dividing device pixels by the ratio (200 / 2 = 100) and
// compared with the surface's view, so an unchanged size keeps the surface and its pixels. The
// surface is created on the first call only and resized in place afterwards.
void HeadlessView::resizeSurface() {
    const float ratio = static_cast<float>(metrics_.device_pixel_ratio);
    const float width = static_cast<float>(metrics_.width_px / metrics_.device_pixel_ratio);
    const float height = static_cast<float>(metrics_.height_px / metrics_.device_pixel_ratio);
    if (surface_) {
        tw_view_metrics view{};
        view.struct_size = sizeof view;
        tw_surface_get_view(surface_, &view);
        if (view.logical_width == width && view.logical_height == height && view.device_pixel_ratio == ratio)
            return;
        tw_surface_resize(surface_, width, height, ratio);
        return;
    }
    tw_surface_create(width, height, ratio, &surface_);
}

bool HeadlessView::pumpFrame() {
    // Pending metrics and input reach the app before its frame begins.
    engine_.taskRunner().runUntilIdle();
    if (!hasCallbacks_)
        return false;
    frameRequested_ = false;
    int64_t now = engine_.clock().now().time_since_epoch().count();
    // submitFrame accepts a list only while this flag is set, that is, during on_begin_frame.
    inFrame_ = true;
    submittedThisFrame_ = false;
    if (callbacks_.on_begin_frame)
        callbacks_.on_begin_frame(callbacks_.user_data, now);
    inFrame_ = false;
    ++framesPumped_;
    if (submittedThisFrame_) {
        // An app that submits nothing keeps its last list on screen.
        displayList_ = submitted_;
    }
    // Sized after the frame, so metrics set before the pump apply to this raster.
    resizeSurface();
    // Nothing is drawn before the first list, and rasterStatus_ then keeps its last value; the
    // clear colour 0xFFFFFFFF is opaque white.
    if (surface_ && !displayList_.empty()) {
        rasterStatus_ = tw_surface_draw(surface_, displayList_.data(), displayList_.size(), 0xFFFFFFFF);
        rasterError_ = rasterStatus_ == TW_RENDER_OK ? "" : tw_render_last_error();
    }
    // Tasks the app posted during its frame run before the call returns.
    engine_.taskRunner().runUntilIdle();
    return true;
}

uint32_t HeadlessView::pixelAt(int x, int y) const {
    if (!surface_)
        return 0;
    tw_pixel_buffer buffer{};
    buffer.struct_size = sizeof buffer;
    if (tw_surface_get_pixels(surface_, &buffer) != TW_RENDER_OK || x < 0 || y < 0 || x >= buffer.width ||
        y >= buffer.height)
        return 0;
    // stride_bytes / 4 turns the row stride into 32-bit pixels; with an 800-byte stride, pixel (x,
    // y) is at y * 200 + x.
    return buffer.pixels[static_cast<size_t>(y) * static_cast<size_t>(buffer.stride_bytes / 4) +
                         static_cast<size_t>(x)];
}

tw_render_status HeadlessView::writePng(const std::string& path) const {
    if (!surface_)
        return TW_RENDER_ERR_INVALID_ARGUMENT;
    return tw_surface_write_png(surface_, path.c_str());
}

void HeadlessView::sendInput(const TwInputEvent& event) {
    // The event is captured by value, and the queue is drained at once, so the app's callback has
    // run when the call returns.
    engine_.taskRunner().post([this, event] {
        if (hasCallbacks_ && callbacks_.on_input)
            callbacks_.on_input(callbacks_.user_data, &event);
    });
    engine_.taskRunner().runUntilIdle();
}

// Example: logical (10, 20) at ratio 2 becomes (20, 40). buttons_ is read when the event is built,
// after pointerDown or pointerUp has updated it.
TwInputEvent HeadlessView::pointerEvent(int32_t kind, double x, double y) const {
    TwInputEvent event{};
    event.struct_size = sizeof event;
    event.kind = kind;
    event.time_us = engine_.clock().now().time_since_epoch().count();
    event.x = x * metrics_.device_pixel_ratio;
    event.y = y * metrics_.device_pixel_ratio;
    event.buttons = buttons_;
    return event;
}

void HeadlessView::pointerMove(double x, double y) {
    pointerX_ = x;
    pointerY_ = y;
    sendInput(pointerEvent(TW_INPUT_POINTER_MOVE, x, y));
}

void HeadlessView::pointerDown(double x, double y, uint32_t button) {
    pointerX_ = x;
    pointerY_ = y;
    // Set before the event is built, so the down event's buttons include it; pointerUp clears its
    // bit first, so the up event's buttons do not.
    buttons_ |= button;
    TwInputEvent event = pointerEvent(TW_INPUT_POINTER_DOWN, x, y);
    event.button = button;
    sendInput(event);
}

void HeadlessView::pointerUp(double x, double y, uint32_t button) {
    pointerX_ = x;
    pointerY_ = y;
    buttons_ &= ~button;
    TwInputEvent event = pointerEvent(TW_INPUT_POINTER_UP, x, y);
    event.button = button;
    sendInput(event);
}

void HeadlessView::pointerExit() {
    // Uses the last position given to move, down or up.
    sendInput(pointerEvent(TW_INPUT_POINTER_EXIT, pointerX_, pointerY_));
}

void HeadlessView::tap(double x, double y) {
    pointerMove(x, y);
    pointerDown(x, y);
    pointerUp(x, y);
}

void HeadlessView::wheel(double x, double y, double dy) {
    TwInputEvent event = pointerEvent(TW_INPUT_WHEEL, x, y);
    event.wheel_dy = dy;
    sendInput(event);
}

void HeadlessView::keyDown(int32_t key, uint32_t modifiers) {
    // Key events reuse pointerEvent for the header and time, carrying the last pointer position.
    TwInputEvent event = pointerEvent(TW_INPUT_KEY_DOWN, pointerX_, pointerY_);
    event.key = key;
    event.modifiers = modifiers;
    sendInput(event);
}

void HeadlessView::keyUp(int32_t key, uint32_t modifiers) {
    TwInputEvent event = pointerEvent(TW_INPUT_KEY_UP, pointerX_, pointerY_);
    event.key = key;
    event.modifiers = modifiers;
    sendInput(event);
}

void HeadlessView::typeText(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Example: "a€" is 0x61 then E2 82 AC. 0x61 is one byte, code point 0x61. 0xE2 gives
        // length 3; the lead masked with 0x3F >> 2 = 0x0F is 0x2, then (0x2 << 6) | 0x02 = 0x82,
        // then (0x82 << 6) | 0x2C = 0x20AC.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t codepoint = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // Stops at the end of the text, so a cut-short sequence yields the bits it has, and i then
        // steps past the end, ending the outer loop.
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            codepoint = (codepoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        TwInputEvent event = pointerEvent(TW_INPUT_TEXT, pointerX_, pointerY_);
        event.codepoint = codepoint;
        sendInput(event);
        i += length;
    }
}

void HeadlessView::focusView(bool focused) {
    // Focus events carry the last pointer position, like key events.
    sendInput(pointerEvent(focused ? TW_INPUT_FOCUS_IN : TW_INPUT_FOCUS_OUT, pointerX_, pointerY_));
}

} // namespace tw::headless
