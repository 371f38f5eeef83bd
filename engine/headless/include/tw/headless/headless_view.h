#pragma once

#include "tw/engine/engine.h"
#include "tw_render.h"
#include "tw_view.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::headless {

// The view of the headless embedding: it fills the app face's view and text entries, so an app
// (through the toolkit) sees the same frame protocol as in a window (tw_view.h), and the test
// drives it: it sets the metrics, pumps frames at the manual clock's time, injects input and sets
// the clipboard's text. Frames are rasterised at the view's device pixel ratio with the engine's
// renderer and kept, so a test reads pixels or writes a PNG.
//
// Everything here belongs to the UI thread, the thread that made the engine.
class HeadlessView {
public:
    // Fills the view and text entries of `engine`'s table; call before the engine runs the app.
    explicit HeadlessView(engine::Engine& engine);
    ~HeadlessView();
    HeadlessView(const HeadlessView&) = delete;
    HeadlessView& operator=(const HeadlessView&) = delete;

    // Points the engine's text at the fonts of `assetFontDir` and at no system font folder, so
    // frames look the same on every machine.
    static tw_render_status useBundledFonts(const std::string& assetFontDir);

    // Metrics in logical pixels; the app hears of them as a task (on_metrics) and a frame is due.
    // The view starts at 360 x 520 at ratio 1.
    void setMetrics(double logicalWidth, double logicalHeight, double devicePixelRatio);
    const TwViewMetrics& metrics() const { return metrics_; }

    // Whether the app set its callbacks, and whether a frame is due (asked for by the app or by a
    // change of metrics) and not yet pumped.
    bool attached() const { return hasCallbacks_; }
    bool frameRequested() const { return frameRequested_; }

    // Runs the queued tasks, then one frame at the clock's current time whether or not one was
    // requested: on_begin_frame, rasterising the submitted list, then the tasks that followed.
    // False when the app has set no callbacks yet.
    bool pumpFrame();
    int framesPumped() const { return framesPumped_; }

    // The status of the last rasterisation and the list it drew (empty before the first submit).
    tw_render_status lastRasterStatus() const { return rasterStatus_; }
    const std::string& lastRasterError() const { return rasterError_; }
    const std::vector<uint8_t>& lastDisplayList() const { return displayList_; }

    // The frame's pixel at device (x, y), premultiplied 0xAARRGGBB; 0 outside or before a frame.
    uint32_t pixelAt(int x, int y) const;
    // Writes the last frame as a PNG (straight-alpha RGBA) to a UTF-8 path.
    tw_render_status writePng(const std::string& path) const;

    // Input, delivered to the app as a task each and run at once. Positions are logical pixels
    // (the event carries physical ones, as a window's would).
    void sendInput(const TwInputEvent& event);
    void pointerMove(double x, double y);
    void pointerDown(double x, double y, uint32_t button = TW_BUTTON_PRIMARY);
    void pointerUp(double x, double y, uint32_t button = TW_BUTTON_PRIMARY);
    void pointerExit();
    void tap(double x, double y); // move, down, up
    void wheel(double x, double y, double dy);
    void keyDown(int32_t key, uint32_t modifiers = 0);
    void keyUp(int32_t key, uint32_t modifiers = 0);
    // One TW_INPUT_TEXT per code point of the UTF-8 text.
    void typeText(std::string_view utf8);
    void focusView(bool focused);

    // What clipboard_get_text answers; empty: no text.
    void setClipboardText(std::string text) { clipboard_ = std::move(text); }

    // The view of an engine, for the table's entries.
    static HeadlessView* from(TwEngine* engine);

private:
    friend struct ViewEntries;

    TwInputEvent pointerEvent(int32_t kind, double x, double y) const;
    void postCallback(void (*deliver)(HeadlessView&, const void*), const void* payload, size_t size);
    void resizeSurface();
    void deliverMetrics();

    engine::Engine& engine_;
    TwViewMetrics metrics_{};
    bool hasCallbacks_ = false;
    TwViewCallbacks callbacks_{};
    bool frameRequested_ = false;
    bool inFrame_ = false;
    int framesPumped_ = 0;
    uint32_t buttons_ = 0;
    double pointerX_ = 0, pointerY_ = 0;
    std::vector<uint8_t> submitted_;
    bool submittedThisFrame_ = false;
    std::vector<uint8_t> displayList_;
    tw_surface* surface_ = nullptr;
    tw_render_status rasterStatus_ = TW_RENDER_OK;
    std::string rasterError_;
    std::string clipboard_;
};

} // namespace tw::headless
