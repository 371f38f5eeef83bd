// The compiled app of the host's tests (data\app.so beside each test program): it draws a plain
// frame each time the engine asks, and writes the arguments it was started with to the file that
// TW_HOST_TEST_ARGUMENTS_FILE names (the argument report of argument_report.h) as it starts.
#include "argument_report.h"
#include "tw/render/display_list_writer.h"
#include "tw_engine_api.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

namespace {

struct AppState {
    const TwEngineApi* api = nullptr;
    TwViewMetrics metrics{sizeof(TwViewMetrics), 0, 0, 1.0};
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
}

void writeArguments(int argc, const char* const* argv) {
    const char* path = std::getenv("TW_HOST_TEST_ARGUMENTS_FILE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    const std::string report =
        tw::host::testing::EncodeArgumentReport(std::vector<std::string>(argv, argv + argc));
    // Written aside and renamed, so that a reader finds either nothing or the whole report.
    const std::string partial = std::string(path) + ".partial";
    if (FILE* file = std::fopen(partial.c_str(), "wb")) {
        std::fwrite(report.data(), 1, report.size(), file);
        std::fclose(file);
        MoveFileExA(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING);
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

} // extern "C"
