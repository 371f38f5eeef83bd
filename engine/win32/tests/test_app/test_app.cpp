// The compiled app of the engine's own tests: it records what the engine hands it and answers
// questions about it on the channel "test/app".
#include "tw/render/display_list_writer.h"
#include "tw_engine_api.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Process-wide record of what the engine handed the app; the "state" method reports most of it
// back to the test. colour is the ARGB background fill, changed by "paint".
struct AppState {
    const TwEngineApi* api = nullptr;
    std::string entry;
    std::vector<std::string> arguments;
    bool taskRan = false;
    bool delayedTaskRan = false;
    nlohmann::json inputs = nlohmann::json::array();
    nlohmann::json metrics;
    int frames = 0;
    uint32_t colour = 0xFF1E88E5u;
};

// A function-local static, so whichever entry point runs first creates the one shared record.
AppState& state() {
    static AppState s;
    return s;
}

void sendNative(const nlohmann::json& message) {
    const std::string text = message.dump();
    const char channel[] = "test/native";
    // No reply callback is given; the host's handler for "test/native" records the text in
    // nativeMessages().
    state().api->messenger_send(state().api->messenger, channel, sizeof channel - 1, text.data(), text.size(),
                                nullptr, nullptr, nullptr);
}

void onMetrics(void*, const TwViewMetrics* m) {
    // Physical pixel sizes and the ratio are stored for onBeginFrame, which divides them back into
    // logical units.
    state().metrics = {{"width", m->width_px}, {"height", m->height_px}, {"ratio", m->device_pixel_ratio}};
}

void onBeginFrame(void*, int64_t) {
    AppState& s = state();
    // Before any metrics arrive, the defaults give a 0 x 0 frame. With 960 x 640 pixels at ratio 2
    // the frame is 480 x 320: the rounded rectangle spans 120,80 to 360,240, and the circle of
    // radius 40 sits at 240,160.
    const double ratio = s.metrics.value("ratio", 1.0);
    const float width = static_cast<float>(s.metrics.value("width", 0) / ratio);
    const float height = static_cast<float>(s.metrics.value("height", 0) / ratio);
    tw::render::DisplayListWriter list;
    list.fillRect(0, 0, width, height, s.colour);
    list.fillRoundedRect(width / 4, height / 4, width / 2, height / 2, tw::render::CornerRadii::all(24),
                         0xFFFFFFFFu);
    list.fillCircle(width / 2, height / 2, height / 8, 0xFFE53935u);
    s.api->submit_frame(s.api->engine, list.data(), list.size());
    // Counted so that "state" shows whether a frame was drawn since a test last looked.
    ++s.frames;
}

void onInput(void*, const TwInputEvent* e) {
    state().inputs.push_back({{"kind", e->kind},
                              {"x", e->x},
                              {"y", e->y},
                              {"button", e->button},
                              {"buttons", e->buttons},
                              {"wheel_dy", e->wheel_dy},
                              {"key", e->key},
                              {"native_key", e->native_key},
                              {"codepoint", e->codepoint},
                              {"modifiers", e->modifiers}});
}

std::string clipboardText() {
    char* text = nullptr;
    size_t size = 0;
    // Gives empty text on failure or a null buffer; otherwise the bytes are copied before the
    // engine's buffer is handed back through free_buffer.
    if (state().api->clipboard_get_text(state().api->engine, &text, &size) != TW_STATUS_OK || !text)
        return {};
    std::string copy(text, size);
    state().api->free_buffer(state().api->engine, text);
    return copy;
}

void onMessage(void*, const char* message, size_t size, TwReplyHandle* reply) {
    AppState& s = state();
    // Parsing without exceptions turns malformed input into a discarded value, which is not an
    // object, so method stays empty and the reply carries a null result.
    const nlohmann::json call = nlohmann::json::parse(message, message + size, nullptr, false);
    const std::string method = call.is_object() ? call.value("method", "") : "";
    nlohmann::json result;
    if (method == "state") {
        result = {{"entry", s.entry},     {"arguments", s.arguments},
                  {"taskRan", s.taskRan}, {"delayedTaskRan", s.delayedTaskRan},
                  {"inputs", s.inputs},   {"metrics", s.metrics},
                  {"frames", s.frames}};
    } else if (method == "paint") {
        // Keeps the current colour when args has no argb, then asks for a frame so the colour is
        // drawn.
        s.colour = call["args"].value("argb", s.colour);
        s.api->request_frame(s.api->engine);
    } else if (method == "clipboard") {
        result = clipboardText();
    } else if (method == "clearInputs") {
        s.inputs = nlohmann::json::array();
    }
    // Every call, including an unknown method, gets a reply, so the host's callApp never waits on
    // an unanswered call.
    const std::string text = nlohmann::json{{"result", result}}.dump();
    s.api->reply_send(reply, text.data(), text.size());
}

TwStatus start(const TwEngineApi* api, int argc, const char* const* argv, const char* entry) {
    // A table whose check fails ends the start before any state is recorded.
    if (TW_ENGINE_API_CHECK(api) != TW_STATUS_OK)
        return TW_STATUS_VERSION_MISMATCH;
    AppState& s = state();
    s.api = api;
    s.entry = entry;
    s.arguments.assign(argv, argv + argc);
    const char channel[] = "test/app";
    api->messenger_set_handler(api->messenger, channel, sizeof channel - 1, &onMessage, nullptr, nullptr);
    TwViewCallbacks callbacks{sizeof(TwViewCallbacks), nullptr, &onMetrics, &onBeginFrame, &onInput};
    api->set_view_callbacks(api->engine, &callbacks);
    // The first task has no delay. The second is posted with a delay of 50000 and announces itself
    // on "test/native", so a test can wait for it.
    api->post_task(api->engine, TwTask{[](void*) { state().taskRan = true; }, nullptr, nullptr}, 0);
    api->post_task(api->engine,
                   TwTask{[](void*) {
                              state().delayedTaskRan = true;
                              sendNative({{"event", "delayed"}});
                          },
                          nullptr, nullptr},
                   50000);
    // Tells the host which entry point started the app.
    sendNative({{"event", "started"}, {"entry", entry}});
    return TW_STATUS_OK;
}

} // namespace

extern "C" {

__declspec(dllexport) TwStatus tw_app_main(const TwEngineApi* api, int argc, const char* const* argv) {
    return start(api, argc, argv, "tw_app_main");
}

// A second entry point; which one ran shows up in the state's entry and in the started event.
__declspec(dllexport) TwStatus tw_test_other_main(const TwEngineApi* api, int argc, const char* const* argv) {
    return start(api, argc, argv, "tw_test_other_main");
}

// The table the engine handed to the app, so a test can speak as the app (the plug-ins' clients).
__declspec(dllexport) const TwEngineApi* tw_test_app_api(void) {
    // Null until start has stored the table.
    return state().api;
}

} // extern "C"
