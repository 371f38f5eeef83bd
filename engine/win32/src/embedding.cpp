/*
 * Hosts one engine inside a Win32 process and ties it to a view and to an app loaded from a
 * module. EngineHost owns a message-only pump window. Its procedure drains the engine's task
 * runner each time the engine's wake hook posts kWakeMessage, and a one-shot timer stands in for
 * the next delayed task. ViewController takes over a host, loads the app, builds the frame
 * scheduler and the view window, and posts the app's start as a task. Teardown runs in a fixed
 * order: a controller destroyed during a drain only hides its window and is deleted once the run
 * returns, and top-level message delegates are released before the engine ends.
 */
#include "embedding.h"

#include "text_data.h"
#include "tw_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace tw::win32 {

namespace {

constexpr wchar_t kPumpClass[] = L"TW_ENGINE_TASK_PUMP";
// Posted by the engine's wake hook; PumpProc answers it with Drain.
constexpr UINT kWakeMessage = WM_APP + 1;
// The single timer of the pump window, re-armed after each drain for the next delayed task.
constexpr UINT_PTR kTimerId = 1;
// The display's pace for frames that follow one another (animations).
constexpr auto kFrameInterval = std::chrono::microseconds(16667);

// Asks for the module that contains this function's own address, so the window class and window
// belong to this module even when it is loaded into another executable. The unchanged refcount
// flag means nothing needs freeing.
HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// Returns nullopt when no Unicode text is offered or the clipboard cannot be opened. The clipboard
// is closed again on every path past the open.
std::optional<std::string> ClipboardText(HWND owner) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner))
        return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The buffer need not be terminated within its size: bound the scan by it.
            const size_t units = GlobalSize(data) / sizeof(wchar_t);
            // With no terminator inside the buffer, find returns its end and the whole buffer is
            // taken.
            text = Utf8Of(std::wstring(wide, std::find(wide, wide + units, L'\0')));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

} // namespace

// Uses the usual two calls: the first, with no buffer, returns the byte count and the second fills
// a string of exactly that size. A non-positive count gives an empty string.
std::string Utf8Of(const std::wstring& text) {
    if (text.empty())
        return {};
    // Unpaired surrogates become U+FFFD here: pasted text should arrive, not vanish.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                            nullptr);
    return out;
}

// Relative paths are joined to the executable's folder and normalised. For example, "..\\data"
// next to C:\\app\\bin\\run.exe gives C:\\app\\data.
std::wstring ResolveFromExecutable(const std::wstring& path) {
    std::filesystem::path given(path);
    if (given.is_absolute())
        return given.wstring();
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        // A result equal to the buffer size means the name was cut off. With 260 units and a
        // 300-unit path the call returns 260, so the buffer grows to 520 and the call is repeated.
        // A failure returns 0, which leaves exe empty, and the given path comes back only
        // normalised.
        if (length < exe.size()) {
            exe.resize(length);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    return (std::filesystem::path(exe).parent_path() / given).lexically_normal().wstring();
}

// [SECTION] EngineHost

std::unique_ptr<EngineHost> EngineHost::Create(Settings settings) {
    // The class is registered once per process; if that attempt failed, every later Create returns
    // null.
    static const bool registered = [] {
        WNDCLASSW pump{};
        pump.lpfnWndProc = &EngineHost::PumpProc;
        pump.hInstance = ThisModule();
        pump.lpszClassName = kPumpClass;
        return RegisterClassW(&pump) != 0;
    }();
    // The text data path is checked before anything is built, so a bad path costs no window.
    if (!registered || !IsEngineTextData(settings.textDataPath))
        return nullptr;
    std::unique_ptr<EngineHost> host(new EngineHost(std::move(settings)));
    // HWND_MESSAGE makes the window message-only and invisible. host.get() travels as the create
    // parameter and is stored by PumpProc on WM_NCCREATE, so messages can find the host. If
    // creation fails, the returned null still destroys the host.
    host->pump_ =
        CreateWindowExW(0, kPumpClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), host.get());
    if (!host->pump_)
        return nullptr;
    // Only the window handle is captured by the wake hook, never the host.
    HWND pump = host->pump_;
    // The wake hook runs under the task queue's lock: posting a message neither blocks nor posts a task.
    host->engine_ = std::make_unique<engine::Engine>(
        engine::Engine::Options{std::make_shared<engine::SteadyClock>(), [pump] {
                                    PostMessageW(pump, kWakeMessage, 0, 0);
                                }});
    // Lets From and FromRegistrar reach this host from the engine's C handle.
    host->engine_->setEmbeddingData(host.get());
    host->ConfigureFonts();
    return host;
}

// The user data is cleared before the window goes, so any message delivered during DestroyWindow
// finds no host in PumpProc.
EngineHost::~EngineHost() {
    // The engine first: ending it releases the plug-ins' handlers, which may still post to the pump.
    engine_.reset();
    if (pump_) {
        SetWindowLongPtrW(pump_, GWLP_USERDATA, 0);
        DestroyWindow(pump_);
    }
}

EngineHost* EngineHost::From(TwEngine* engine) {
    engine::Engine* owner = engine::Engine::from(engine);
    return owner ? static_cast<EngineHost*>(owner->embeddingData()) : nullptr;
}

// Called at creation and again from RefreshSystemFonts. The font folder is resolved against the
// executable on each call.
void EngineHost::ConfigureFonts() {
    const std::string fonts = Utf8Of(ResolveFromExecutable(settings_.assetsPath + L"\\fonts"));
    tw_font_config config{};
    config.struct_size = sizeof(config);
    config.asset_font_dir = fonts.c_str();
    tw_fonts_configure(&config);
}

// Messages handled before WM_NCCREATE, and after the destructor clears the user data, find no host
// and fall through to the default procedure.
LRESULT CALLBACK EngineHost::PumpProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<EngineHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Only the pump's own timer id counts. The timer is killed first because Drain re-arms it only
    // when a delayed task remains, which makes it fire once.
    if (self && (message == kWakeMessage || (message == WM_TIMER && wparam == kTimerId))) {
        if (message == WM_TIMER)
            KillTimer(hwnd, kTimerId);
        self->Drain();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The closure holds its own share of the flag, so it can still test it after the host is gone.
// Once DropAfterFrameCallbacks clears the flag, queued calls become no-ops.
engine::UniqueFunction EngineHost::AfterFrameCall(void (*callback)(void*), void* userData) const {
    return [live = afterFrameLive_, callback, userData] {
        if (*live)
            callback(userData);
    };
}

// Queued calls are disabled through the shared flag, and the ones not yet given to a scheduler are
// discarded.
void EngineHost::DropAfterFrameCallbacks() {
    *afterFrameLive_ = false;
    pendingAfterFrame_.clear();
}

void EngineHost::Drain() {
    // A task that runs a modal loop (a menu, a message box) lets the loop deliver more wakes; the
    // outer run picks their tasks up, so the inner ones do nothing.
    if (draining_)
        return;
    draining_ = true;
    engine_->taskRunner().runUntilIdle();
    draining_ = false;
    if (afterDrain_) {
        // Moved out and cleared before the call, because the call may delete this host and no
        // member may be touched afterwards. For the same reason the timer is not armed on this
        // path.
        engine::UniqueFunction atEnd = std::move(afterDrain_);
        afterDrain_ = {};
        atEnd(); // may destroy this object
        return;
    }
    ArmTimer();
}

// With no delayed task the timer is stopped. Otherwise it is set to the wait rounded up by
// thousands of clock ticks, at least 1: a count of 1500 gives 2, and 0 or a negative count gives
// 1.
void EngineHost::ArmTimer() {
    const std::optional<engine::Clock::TimePoint> next = engine_->taskRunner().nextDueTime();
    if (!next) {
        KillTimer(pump_, kTimerId);
        return;
    }
    const auto wait = *next - engine_->clock().now();
    const long long ms = std::max<long long>(1, (wait.count() + 999) / 1000);
    // SetTimer takes a UINT; the wait is capped at 0x7FFFFFFF before the cast.
    SetTimer(pump_, kTimerId, static_cast<UINT>(std::min<long long>(ms, 0x7FFFFFFF)), nullptr);
}

// [SECTION] ViewController

ViewController* ViewController::Create(int32_t width, int32_t height, std::unique_ptr<EngineHost> host) {
    if (!host)
        return nullptr;
    // On failure, deleting the controller also destroys the host it now owns.
    auto* controller = new ViewController(std::move(host));
    if (!controller->Start(width, height)) {
        delete controller;
        return nullptr;
    }
    return controller;
}

// Fails with debug output when the app module or its entry point is missing, or when the view
// window cannot be made.
bool ViewController::Start(int32_t width, int32_t height) {
    const EngineHost::Settings& settings = host_->settings();
    const std::wstring appPath = ResolveFromExecutable(settings.appPath);
    // With an absolute path, this flag makes the app's own dependencies resolve from its folder.
    app_ = LoadLibraryExW(appPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!app_) {
        const std::wstring why = L"ui_engine: cannot load the app " + appPath + L"\n";
        OutputDebugStringW(why.c_str());
        return false;
    }
    const std::string entryName =
        settings.entryPointName.empty() ? TW_APP_MAIN_NAME : settings.entryPointName;
    // An empty name in the settings falls back to TW_APP_MAIN_NAME.
    entry_ = reinterpret_cast<TwAppMainFn>(reinterpret_cast<void*>(GetProcAddress(app_, entryName.c_str())));
    if (!entry_) {
        OutputDebugStringA(("ui_engine: the app has no entry " + entryName + "\n").c_str());
        return false;
    }

    view::FrameScheduler::Options options;
    // These lambdas read view_ only when they are called, which lets the scheduler be built before
    // the view that it is passed to.
    options.present = [this](const tw_pixel_buffer&) {
        view_->Present();
    };
    options.clipboardText = [this] {
        return ClipboardText(view_->hwnd());
    };
    options.minFrameInterval = kFrameInterval;
    scheduler_ = std::make_unique<view::FrameScheduler>(host_->engine(), std::move(options));
    view_ = std::make_unique<ViewWindow>(*scheduler_);
    if (!view_->Create(width, height))
        return false;
    // Callbacks asked for before a controller existed move into the scheduler now; from here
    // NotifyAfterNextFrame goes to the scheduler directly.
    for (engine::UniqueFunction& callback : host_->pendingAfterFrame())
        scheduler_->notifyAfterNextFrame(std::move(callback));
    host_->pendingAfterFrame().clear();
    host_->SetController(this);

    // The app starts from the message loop, once the host has registered the plug-ins.
    host_->engine().taskRunner().post([this] {
        // The arguments are copied, so the settings keep theirs. The task runs on a later drain,
        // started by the wake that posting it causes.
        std::vector<std::string> arguments = host_->settings().arguments;
        const TwStatus status = host_->engine().runApp(entry_, std::move(arguments));
        if (status != TW_STATUS_OK)
            std::fprintf(stderr, "ui_engine: the app did not start: %s\n", TwStatusName(status));
    });
    return true;
}

// SetController(nullptr) comes first, so FromRegistrar finds no controller while the teardown
// runs. The view goes before the scheduler it was built on. FreeLibrary comes last, after the
// engine that ran the app's entry has ended.
ViewController::~ViewController() {
    if (host_)
        host_->SetController(nullptr);
    // Plug-ins stop seeing messages before their handlers (and with them their state) go.
    ReleaseDelegates();
    view_.reset();
    scheduler_.reset();
    host_.reset(); // the engine and the plug-ins' handlers
    if (app_)
        FreeLibrary(app_);
}

// A second call does nothing. Inside a drain the window is hidden at once, and the delete waits
// for Drain to run it after runUntilIdle returns; otherwise the delete happens now.
void ViewController::Destroy() {
    if (destroying_)
        return;
    destroying_ = true;
    // The engine may outlive this call by the rest of its current task run, frames included; the
    // host's callbacks must not.
    host_->DropAfterFrameCallbacks();
    if (host_->draining()) {
        if (view_ && view_->hwnd())
            ShowWindow(view_->hwnd(), SW_HIDE);
        host_->AfterDrain([this] { delete this; });
        return;
    }
    delete this;
}

// Null for a missing registrar or owner, and also while no controller is set, before Start
// finishes and during teardown.
ViewController* ViewController::FromRegistrar(TwPluginRegistrar* registrar) {
    if (!registrar || !registrar->owner)
        return nullptr;
    auto* host = static_cast<EngineHost*>(registrar->owner->embeddingData());
    return host ? host->controller() : nullptr;
}

// Once the view is gone, the last top-level window seen is returned while it is still a window.
// While the view's root is still its parking window, no top-level window exists yet.
HWND ViewController::TopLevelWindow() const {
    HWND view = view_ ? view_->hwnd() : nullptr;
    if (!view)
        return lastTopLevel_ && IsWindow(lastTopLevel_) ? lastTopLevel_ : nullptr;
    HWND root = GetAncestor(view, GA_ROOT);
    return root == view_->parking() ? nullptr : root;
}

// Records the window for TopLevelWindow. Delegates are asked in the order they were added, and the
// first one that handles the message ends the walk; its value goes to result when one is given.
BOOL ViewController::HandleTopLevelMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                           LRESULT* result) {
    lastTopLevel_ = hwnd;
    if (message == WM_DPICHANGED && scheduler_ && view_) {
        // The host moves the window to the suggested rectangle next; the view's size follows.
        view_->UpdateMetrics(LOWORD(wparam));
    }
    BOOL handled = FALSE;
    // The depth counts nested calls, because a delegate may cause another top-level message.
    // Entries are only marked during a walk and erased when the outermost walk ends, so indices
    // stay valid.
    ++delegateCallDepth_;
    // Delegates added during the walk see the next message, not this one.
    const size_t count = delegates_.size();
    for (size_t i = 0; i < count && !handled; ++i) {
        // Copied by value: a delegate that adds another may reallocate the vector during the call.
        Delegate delegate = delegates_[i];
        if (delegate.removed)
            continue;
        LRESULT value = 0;
        if (delegate.call(delegate.userData, hwnd, message, wparam, lparam, &value)) {
            handled = TRUE;
            if (result)
                *result = value;
        }
    }
    if (--delegateCallDepth_ == 0) {
        delegates_.erase(
            std::remove_if(delegates_.begin(), delegates_.end(), [](const Delegate& d) { return d.removed; }),
            delegates_.end());
    }
    return handled;
}

// Ids start at 1, so 0 means refused. A refusal still calls release at once, so the caller's user
// data is never left behind.
int32_t ViewController::AddDelegate(TwTopLevelMessageDelegate delegate, void* userData, TwReleaseFn release) {
    if (!delegate || destroying_) {
        if (release)
            release(userData);
        return 0;
    }
    const int32_t id = nextDelegateId_++;
    delegates_.push_back(Delegate{id, delegate, userData, release, false});
    return id;
}

// An unknown or already-removed id is ignored, so release runs at most once per delegate. During a
// walk the entry is only marked; HandleTopLevelMessage erases it at depth zero.
void ViewController::RemoveDelegate(int32_t id) {
    for (Delegate& delegate : delegates_) {
        if (delegate.id != id || delegate.removed)
            continue;
        delegate.removed = true;
        if (delegate.release)
            delegate.release(delegate.userData);
        if (delegateCallDepth_ == 0)
            delegates_.erase(std::remove_if(delegates_.begin(), delegates_.end(),
                                            [id](const Delegate& d) { return d.id == id; }),
                             delegates_.end());
        return;
    }
}

void ViewController::ReleaseDelegates() {
    std::vector<Delegate> delegates;
    // The list is emptied before any release runs, so a release that calls RemoveDelegate finds
    // nothing to act on.
    delegates.swap(delegates_);
    for (Delegate& delegate : delegates) {
        if (!delegate.removed && delegate.release)
            delegate.release(delegate.userData);
    }
}

} // namespace tw::win32
