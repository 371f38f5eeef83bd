/*
 * Builds a real window, engine and view controller for each test, and drives them by pumping the
 * thread's message queue only when asked. The constructor registers the window class once per
 * process and creates the top-level window with this object as its create parameter. It then
 * starts the engine on the test app, listens on "test/native" and parents the engine's view into
 * the client area; any failing step leaves controller_ null, so ok() reports false. WindowProc
 * offers messages to the engine first, then resizes and focuses the view. callApp and waitForApp
 * depend on pumpUntil, because the app only answers while messages are dispatched.
 */
#include "test_host.h"

#include <stdexcept>

namespace tw::win32::testing {

namespace {

constexpr wchar_t kClass[] = L"TW_ENGINE_TEST_HOST";
constexpr wchar_t kTextData[] = L"data\\icudtl.dat";

// Appends each native-channel message to the vector passed as userData and answers with a null
// result; the reply text is exactly 15 bytes, matching the literal.
void recordNative(void* userData, const char* message, size_t size, TwReplyHandle* reply) {
    static_cast<std::vector<std::string>*>(userData)->emplace_back(message, size);
    TwReplySend(reply, "{\"result\":null}", 15);
}

// Overwrites the string passed as userData with the app's reply; callApp waits until that string
// is no longer empty.
void storeReply(void* userData, const char* reply, size_t size) {
    *static_cast<std::string*>(userData) = std::string(reply, size);
}

} // namespace

TestHost::TestHost(Options options) {
    // Only the first TestHost registers the class; if that fails, every later host in the process
    // returns here and stays not ok.
    static const bool registered = [] {
        WNDCLASSW window{};
        window.lpfnWndProc = &TestHost::WindowProc;
        window.hInstance = GetModuleHandleW(nullptr);
        window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window.lpszClassName = kClass;
        return RegisterClassW(&window) != 0;
    }();
    if (!registered)
        return;
    // Passing this as the create parameter lets WindowProc bind the window to this object at
    // WM_NCCREATE.
    window_ = CreateWindowExW(0, kClass, L"tw engine test", WS_OVERLAPPEDWINDOW, 40, 40, options.width,
                              options.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window_)
        return;

    // These pointers borrow from options.arguments, which lives until the constructor ends because
    // options is this constructor's own copy.
    std::vector<const char*> argv;
    for (const std::string& argument : options.arguments)
        argv.push_back(argument.c_str());
    const std::wstring assets = L"data\\app_assets";
    EngineProperties properties{assets.c_str(),
                                kTextData,
                                options.appPath.c_str(),
                                options.entryPointName.c_str(),
                                static_cast<int32_t>(argv.size()),
                                argv.empty() ? nullptr : argv.data(),
                                0,
                                0};
    engine_ = CreateEngine(&properties);
    if (!engine_)
        return;
    // sizeof counts the trailing NUL, so subtracting one gives the channel's 11 characters.
    const char channel[] = "test/native";
    TwMessengerSetHandler(GetEngineMessenger(engine_), channel, sizeof channel - 1, &recordNative,
                          &nativeMessages_, nullptr);
    RECT client{};
    GetClientRect(window_, &client);
    controller_ = CreateViewController(client.right, client.bottom, engine_);
    if (!controller_) {
        engine_ = nullptr;
        return;
    }
    view_ = GetViewWindow(GetControllerView(controller_));
    SetParent(view_, window_);
    MoveWindow(view_, 0, 0, client.right, client.bottom, TRUE);
    if (options.show)
        ShowWindow(window_, SW_SHOWNORMAL);
    SetFocus(view_);
}

TestHost::~TestHost() {
    if (controller_) {
        DestroyViewController(controller_);
        controller_ = nullptr;
    }
    if (window_) {
        // Unbinding first makes the messages that DestroyWindow sends reach DefWindowProcW instead
        // of this object, whose controller is already gone.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    // Let deferred work of the ended engine finish before the next test's engine starts.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

const TwEngineApi* TestHost::appApi() const {
    // Finds the app by module name, so this succeeds only after the engine has loaded it; the
    // export itself returns null until the app's start has stored its table.
    HMODULE app = GetModuleHandleW(L"app.so");
    if (!app)
        return nullptr;
    auto get = reinterpret_cast<const TwEngineApi* (*)()>(
        reinterpret_cast<void*>(GetProcAddress(app, "tw_test_app_api")));
    return get ? get() : nullptr;
}

bool TestHost::waitForApp() {
    return pumpUntil([this] { return appApi() != nullptr; });
}

bool TestHost::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG message;
        // done is checked after each message, so the loop stops as soon as the condition holds and
        // leaves the rest of the queue.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (done())
                return true;
        }
        if (done())
            return true;
        // Truncation to whole milliseconds means that with 0.4 ms left, left is 0 and the wait
        // ends as a timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // MWMO_INPUTAVAILABLE also wakes for input that is already queued, so a message that
        // arrived between the peek and this wait is not slept through.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

std::string TestHost::callApp(std::string_view method, std::string_view argsJson) {
    std::string reply;
    // argsJson is spliced in unchanged and must already be valid JSON; callApp("state") sends
    // {"method":"state","args":null}.
    const std::string message =
        "{\"method\":\"" + std::string(method) + "\",\"args\":" + std::string(argsJson) + "}";
    const char channel[] = "test/app";
    if (TwMessengerSend(GetEngineMessenger(engine_), channel, sizeof channel - 1, message.data(),
                        message.size(), &storeReply, &reply, nullptr) != TW_STATUS_OK)
        throw std::runtime_error("the engine refused the message");
    // The test app's answers are always a {"result":...} object, so a non-empty string means its
    // reply has arrived.
    if (!pumpUntil([&] { return !reply.empty(); }))
        throw std::runtime_error("the test app did not answer");
    return reply;
}

void TestHost::destroyWindow() {
    if (window_)
        DestroyWindow(window_);
}

LRESULT CALLBACK TestHost::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE is the first message carrying lpCreateParams; storing the TestHost there gives
    // every later message its self.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<TestHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    // The engine and its plug-ins see each message first; only messages they leave unhandled reach
    // the switch.
    if (self->controller_) {
        LRESULT result = 0;
        if (HandleTopLevelWindowMessage(self->controller_, hwnd, message, wparam, lparam, &result))
            return result;
    }
    switch (message) {
    case WM_SIZE:
        if (self->view_ && IsWindow(self->view_)) {
            RECT client{};
            GetClientRect(hwnd, &client);
            MoveWindow(self->view_, 0, 0, client.right, client.bottom, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (self->view_ && IsWindow(self->view_))
            SetFocus(self->view_);
        return 0;
    case WM_DESTROY:
        // Reached through destroyWindow or a user close. The controller is unhooked from this
        // object before it is destroyed, so any message sent during its teardown skips the engine,
        // and the destructor finds nothing left to end.
        self->window_ = nullptr;
        if (self->controller_) {
            TwViewController* controller = self->controller_;
            self->controller_ = nullptr;
            DestroyViewController(controller);
        }
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

} // namespace tw::win32::testing
