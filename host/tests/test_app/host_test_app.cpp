// The compiled app of the host's tests (data\app.so beside each test program): it draws a plain
// frame each time the engine asks, counts the frames, and writes the arguments it was started with
// to the file that TW_HOST_TEST_ARGUMENTS_FILE names, one hex-encoded argument a line after the
// count, so that every byte can be compared.
#include "tw/render/display_list_writer.h"
#include "tw_engine_api.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct AppState {
    const TwEngineApi* api = nullptr;
    TwViewMetrics metrics{sizeof(TwViewMetrics), 0, 0, 1.0};
    int frames = 0;
};

AppState& state() {
    static AppState s;
    return s;
}

void onMetrics(void*, const TwViewMetrics* metrics) {
    state().metrics = *metrics;
}

void onBeginFrame(void*, int64_t) {
    AppState& s = state();
    const double ratio = s.metrics.device_pixel_ratio > 0 ? s.metrics.device_pixel_ratio : 1.0;
    tw::render::DisplayListWriter list;
    list.fillRect(0, 0, static_cast<float>(s.metrics.width_px / ratio),
                  static_cast<float>(s.metrics.height_px / ratio), 0xFF3949ABu);
    s.api->submit_frame(s.api->engine, list.data(), list.size());
    ++s.frames;
}

void writeArguments(int argc, const char* const* argv) {
    const char* path = std::getenv("TW_HOST_TEST_ARGUMENTS_FILE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::string text = std::to_string(argc) + "\n";
    for (int i = 0; i < argc; ++i) {
        for (const unsigned char byte : std::string(argv[i])) {
            static const char digits[] = "0123456789abcdef";
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        text += "\n";
    }
    if (FILE* file = std::fopen(path, "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

} // namespace

extern "C" {

__declspec(dllexport) TwStatus tw_app_main(const TwEngineApi* api, int argc, const char* const* argv) {
    if (TW_ENGINE_API_CHECK(api) != TW_STATUS_OK) {
        return TW_STATUS_VERSION_MISMATCH;
    }
    state().api = api;
    writeArguments(argc, argv);
    TwViewCallbacks callbacks{sizeof(TwViewCallbacks), nullptr, &onMetrics, &onBeginFrame, nullptr};
    return api->set_view_callbacks(api->engine, &callbacks);
}

// How many frames the app has drawn.
__declspec(dllexport) int tw_host_test_app_frames(void) {
    return state().frames;
}

} // extern "C"
