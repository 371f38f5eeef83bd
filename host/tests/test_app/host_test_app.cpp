// The compiled app of the host's tests (data\app.so beside each test program): it draws a plain
// frame each time the engine asks, and writes the arguments it was started with to the file that
// TW_HOST_TEST_ARGUMENTS_FILE names (the argument report of argument_report.h) as it starts.
// When TW_HOST_TEST_CHANNEL_REPORT names a file, it also calls one method on each of the six
// plug-in endpoints' channels, one after the other, and writes "<channel> <method> <reply>" lines
// there once every reply is in.
#include "argument_report.h"
#include "tw/render/display_list_writer.h"
#include "tw_engine_api.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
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

// Written aside and renamed, so that a reader finds either nothing or the whole report.
void writeWhole(const char* path, const std::string& report) {
    const std::string partial = std::string(path) + ".partial";
    if (FILE* file = std::fopen(partial.c_str(), "wb")) {
        std::fwrite(report.data(), 1, report.size(), file);
        std::fclose(file);
        MoveFileExA(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING);
    }
}

void writeArguments(int argc, const char* const* argv) {
    const char* path = std::getenv("TW_HOST_TEST_ARGUMENTS_FILE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    writeWhole(path, tw::host::testing::EncodeArgumentReport(std::vector<std::string>(argv, argv + argc)));
}

// ---- The channel check ------------------------------------------------------------------------

struct ChannelCall {
    const char* channel;
    const char* method;
    const char* message;
};

// The backend's core first: the auth and document-store calls need its app.
constexpr ChannelCall kChannelCalls[] = {
    {"tidewink/backend/core", "initializeApp",
     R"({"method":"initializeApp","args":{"options":{"apiKey":"test-key","appId":"1:0:web:0",)"
     R"("messagingSenderId":"0","projectId":"tidewink-bundle-test","authDomain":"","storageBucket":""}}})"},
    {"tidewink/backend/auth", "currentUser", R"({"method":"currentUser","args":null})"},
    // A query it refuses: the stream is handed out and ends with an error, no backend is asked.
    {"tidewink/backend/firestore", "listen", R"({"method":"listen","args":{"query":null}})"},
    {"tidewink/screen_info", "getPrimaryDisplay", R"({"method":"getPrimaryDisplay","args":null})"},
    {"tidewink/tray_icon", "getBounds", R"({"method":"getBounds","args":null})"},
    {"tidewink/window_control", "isMinimized", R"({"method":"isMinimized","args":null})"},
};

struct ChannelCheck {
    std::string path;
    size_t next = 0;
    std::string report;
};

void sendNextChannelCall(ChannelCheck* check);

void onChannelReply(void* data, const char* reply, size_t size) {
    auto* check = static_cast<ChannelCheck*>(data);
    const ChannelCall& call = kChannelCalls[check->next];
    check->report.append(call.channel).append(" ").append(call.method).append(" ");
    check->report.append(reply, size).append("\n");
    ++check->next;
    sendNextChannelCall(check);
}

void sendNextChannelCall(ChannelCheck* check) {
    if (check->next == std::size(kChannelCalls)) {
        writeWhole(check->path.c_str(), check->report);
        return;
    }
    const ChannelCall& call = kChannelCalls[check->next];
    const TwEngineApi* api = state().api;
    const std::string channel = call.channel;
    const std::string message = call.message;
    if (api->messenger_send(api->messenger, channel.data(), channel.size(), message.data(), message.size(),
                            &onChannelReply, check, nullptr) != TW_STATUS_OK) {
        check->report.append(call.channel).append(" ").append(call.method).append(" not sent\n");
        ++check->next;
        sendNextChannelCall(check);
    }
}

void startChannelCheck() {
    const char* path = std::getenv("TW_HOST_TEST_CHANNEL_REPORT");
    if (path == nullptr || *path == '\0') {
        return;
    }
    // The app's lifetime: nothing to release when the engine ends with replies outstanding.
    static ChannelCheck check;
    check = ChannelCheck{path, 0, {}};
    sendNextChannelCall(&check);
}

} // namespace

extern "C" {

__declspec(dllexport) TwStatus tw_app_main(const TwEngineApi* api, int argc, const char* const* argv) {
    if (TW_ENGINE_API_CHECK(api) != TW_STATUS_OK) {
        return TW_STATUS_VERSION_MISMATCH;
    }
    state().api = api;
    writeArguments(argc, argv);
    startChannelCheck();
    TwViewCallbacks callbacks{sizeof(TwViewCallbacks), nullptr, &onMetrics, &onBeginFrame, nullptr};
    return api->set_view_callbacks(api->engine, &callbacks);
}

} // extern "C"
