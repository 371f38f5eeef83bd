#pragma once

#include "tw/engine/engine.h"
#include "tw/view/frame_scheduler.h"
#include "ui_engine.h"
#include "view_window.h"

#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace tw::win32 {

class ViewController;

// One engine of the Win32 embedding before and after it is handed to a view controller: the
// engine, its settings, and the message-only window from which its task runner is drained.
class EngineHost {
public:
    struct Settings {
        std::wstring assetsPath;
        std::wstring textDataPath;
        std::wstring appPath;
        std::string entryPointName;
        std::vector<std::string> arguments;
    };

    // Null when the settings cannot be used or the pump window cannot be made.
    static std::unique_ptr<EngineHost> Create(Settings settings);
    ~EngineHost();

    static EngineHost* From(TwEngine* engine);
    engine::Engine& engine() { return *engine_; }
    const Settings& settings() const { return settings_; }

    ViewController* controller() const { return controller_; }
    void SetController(ViewController* controller) { controller_ = controller; }

    // Runs the due tasks (not inside another run), then arms the timer for the next delayed one.
    void Drain();
    bool draining() const { return draining_; }
    // Runs `atEnd` once the current run returns (the engine may not end inside its own task).
    void AfterDrain(engine::UniqueFunction atEnd) { afterDrain_ = std::move(atEnd); }

    void ConfigureFonts();

    // Callbacks asked for before the view exists wait here.
    std::vector<engine::UniqueFunction>& pendingAfterFrame() { return pendingAfterFrame_; }
    // An after-frame callback of the host, which runs only while the host still wants it: the
    // host's object behind it may go as soon as DestroyViewController returns.
    engine::UniqueFunction AfterFrameCall(void (*callback)(void*), void* userData) const;
    // From now on no after-frame callback of the host runs, queued or not.
    void DropAfterFrameCallbacks();
    bool afterFrameDropped() const { return !*afterFrameLive_; }

private:
    explicit EngineHost(Settings settings) : settings_(std::move(settings)) {}
    static LRESULT CALLBACK PumpProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    void ArmTimer();

    Settings settings_;
    HWND pump_ = nullptr;
    std::unique_ptr<engine::Engine> engine_;
    ViewController* controller_ = nullptr;
    bool draining_ = false;
    engine::UniqueFunction afterDrain_;
    std::vector<engine::UniqueFunction> pendingAfterFrame_;
    std::shared_ptr<bool> afterFrameLive_ = std::make_shared<bool>(true);
};

// The engine's view and the compiled app that draws into it. Owns the engine.
class ViewController {
public:
    // Null on failure; `host` is destroyed then.
    static ViewController* Create(int32_t width, int32_t height, std::unique_ptr<EngineHost> host);
    ~ViewController();

    static ViewController* FromRegistrar(TwPluginRegistrar* registrar);

    EngineHost& host() { return *host_; }
    view::FrameScheduler& scheduler() { return *scheduler_; }
    ViewWindow& view() { return *view_; }
    HWND TopLevelWindow() const;

    BOOL HandleTopLevelMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
    int32_t AddDelegate(TwTopLevelMessageDelegate delegate, void* userData, TwReleaseFn release);
    void RemoveDelegate(int32_t id);

    // Ends everything now, or once the engine's current task returns.
    void Destroy();

private:
    struct Delegate {
        int32_t id;
        TwTopLevelMessageDelegate call;
        void* userData;
        TwReleaseFn release;
        bool removed;
    };

    explicit ViewController(std::unique_ptr<EngineHost> host) : host_(std::move(host)) {}
    bool Start(int32_t width, int32_t height);
    void ReleaseDelegates();

    std::unique_ptr<EngineHost> host_;
    std::unique_ptr<view::FrameScheduler> scheduler_;
    std::unique_ptr<ViewWindow> view_;
    HMODULE app_ = nullptr;
    TwAppMainFn entry_ = nullptr;
    HWND lastTopLevel_ = nullptr;
    std::vector<Delegate> delegates_;
    int32_t nextDelegateId_ = 1;
    int delegateCallDepth_ = 0;
    bool destroying_ = false;
};

// A path as given, or taken from the executable's folder when relative.
std::wstring ResolveFromExecutable(const std::wstring& path);
std::string Utf8Of(const std::wstring& text);

} // namespace tw::win32
