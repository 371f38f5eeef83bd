/*
 * Shows toasts as balloons on a notification-area icon owned by a dedicated thread with a
 * message-only window. post queues a job under mutex_ and posts one wake message. The window
 * procedure hands over one toast and keeps balloonUp_ set until the shell reports the balloon gone
 * or balloonTimer fires, then takes the next job, hiding the icon when the queue is empty. start
 * must succeed before post, and stop's message fails queued jobs, deletes the icon and ends the
 * loop.
 */
#include "notification_area.h"

#include "balloon_text.h"

#include <shellapi.h>
#include <stdexcept>

namespace tw::toast_service {
namespace {

constexpr UINT wakeMessage = WM_APP + 1;
constexpr UINT stopMessage = WM_APP + 2;
constexpr UINT iconMessage = WM_APP + 3;
constexpr UINT iconId = 1;
constexpr UINT_PTR balloonTimer = 1;
// How long one balloon has the icon to itself when the shell does not say when it is gone. It is
// also the display time asked of shells that still take one.
constexpr UINT balloonMs = 10000;
constexpr wchar_t windowClass[] = L"TidewinkToastServiceWindow";

// Answers the module containing this function, which is the library and not the executable,
// without adding a reference. The class is thus registered for the library and needs no
// FreeLibrary.
HINSTANCE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

template <size_t N>
void copyField(wchar_t (&field)[N], const std::wstring& text) {
    // Truncates to N - 1 units and always writes the closing zero; fieldText has already shortened
    // the texts to fit with an ellipsis.
    size_t length = std::min(text.size(), N - 1);
    text.copy(field, length);
    field[length] = L'\0';
}

} // namespace

NotificationArea::~NotificationArea() {
    stop();
}

std::string NotificationArea::start() {
    if (running())
        return {};
    std::string failure;
    bool ready = false;
    // The thread writes these locals only through signal, and start does not return before ready
    // is set.
    thread_ = std::thread([this, &failure, &ready] { run(failure, ready); });
    std::unique_lock lock(mutex_);
    started_.wait(lock, [&] { return ready; });
    lock.unlock();
    if (!failure.empty()) {
        thread_.join();
        return failure;
    }
    return {};
}

void NotificationArea::setAppearance(std::wstring tip, HICON icon) {
    std::lock_guard lock(mutex_);
    tip_ = std::move(tip);
    // showIcon reads these on the thread under the same lock. An icon that is already added and
    // visible keeps its old tip and image until it is hidden and shown again.
    icon_ = icon;
}

void NotificationArea::post(Toast toast, Completion done) {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(toast), std::move(done)});
    // One wake message at a time is enough: the thread takes the whole queue when it wakes.
    if (!wakePending_) {
        // If the window cannot be reached, the job is taken back before throwing, so its
        // completion is never called and the caller gets an error.
        if (!PostMessageW(window_, wakeMessage, 0, 0)) {
            jobs_.pop_back();
            throw std::runtime_error("The toast service's thread cannot be reached");
        }
        wakePending_ = true;
    }
}

void NotificationArea::stop() {
    if (!running())
        return;
    // On the thread, the stop message runs failQueued and deleteIcon and destroys the window,
    // which ends the loop so join returns.
    PostMessageW(window_, stopMessage, 0, 0);
    thread_.join();
    window_ = nullptr;
}

void NotificationArea::run(std::string& failure, bool& ready) {
    auto signal = [&](std::string why) {
        std::lock_guard lock(mutex_);
        failure = std::move(why);
        ready = true;
        started_.notify_all();
    };
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = windowProc;
    type.hInstance = thisModule();
    type.lpszClassName = windowClass;
    if (!RegisterClassExW(&type) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return signal("The toast service's window class cannot be registered");
    // A message-only window: never shown, never in the task bar, and it still receives the icon's
    // messages.
    HWND window =
        CreateWindowExW(0, windowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, this);
    if (!window) {
        UnregisterClassW(windowClass, type.hInstance);
        return signal("The toast service's window cannot be created");
    }
    // window_ is set before signal, so post and stop see it once start has returned.
    window_ = window;
    signal({});

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    UnregisterClassW(windowClass, type.hInstance);
}

LRESULT CALLBACK NotificationArea::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // `this` arrives as lpCreateParams and is stored in the window's user data. Messages that come
    // before WM_NCCREATE find no object and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<NotificationArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case wakeMessage:
        self->handOverNext();
        return 0;
    case stopMessage:
        // Queued jobs fail before the icon is removed. DestroyWindow leads to WM_DESTROY, whose
        // quit message ends run's loop.
        self->failQueued();
        self->deleteIcon();
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case iconMessage:
        // Version 4 puts the event in the low word; older shells send it whole. A click on the
        // icon or the balloon reaches nothing else.
        switch (LOWORD(lParam)) {
        case NIN_BALLOONHIDE:
        case NIN_BALLOONTIMEOUT:
        case NIN_BALLOONUSERCLICK:
            // Whether the balloon was hidden, timed out or clicked, it no longer holds the icon,
            // so the next toast may go.
            self->balloonGone();
        }
        return 0;
    case WM_TIMER:
        if (wParam == balloonTimer)
            self->balloonGone();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void NotificationArea::handOverNext() {
    // Takes jobs until a balloon is up; a failed hand-over completes its job and the loop moves
    // on. wakePending_ stays true while a balloon is up, so post sends no more wakes and
    // balloonGone drains the queue instead.
    while (!balloonUp_) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                wakePending_ = false;
                break;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        auto outcome = handOver(job.toast);
        if (outcome.status == TOAST_SERVICE_OK) {
            balloonUp_ = true;
            SetTimer(window_, balloonTimer, balloonMs, nullptr);
        }
        job.done(std::move(outcome));
    }
    // With nothing on screen the icon is hidden, not deleted, so the next toast only has to unhide
    // it.
    if (!balloonUp_)
        hideIcon();
}

void NotificationArea::balloonGone() {
    // The shell event and the timer can both arrive for one balloon; only the first one counts.
    if (!balloonUp_)
        return;
    KillTimer(window_, balloonTimer);
    balloonUp_ = false;
    handOverNext();
}

void NotificationArea::failQueued() {
    std::deque<Job> left;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock and completed without it, so post is not held up during the
        // callbacks.
        left.swap(jobs_);
    }
    for (auto& job : left)
        job.done({TOAST_SERVICE_REFUSED, "The toast service shut down before the toast was shown"});
}

NOTIFYICONDATAW NotificationArea::iconData(UINT flags) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = iconId;
    data.uFlags = flags;
    return data;
}

bool NotificationArea::showIcon() {
    if (iconAdded_ && iconVisible_)
        return true;
    auto data = iconData(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP | NIF_STATE);
    data.uCallbackMessage = iconMessage;
    {
        std::lock_guard lock(mutex_);
        data.hIcon = icon_;
        copyField(data.szTip, tip_);
    }
    data.dwStateMask = NIS_HIDDEN;
    data.dwState = 0;
    if (iconAdded_ && Shell_NotifyIconW(NIM_MODIFY, &data)) {
        iconVisible_ = true;
        return true;
    }
    // Not added yet, or the shell forgot it (it restarted): add it anew.
    iconAdded_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    if (!iconAdded_)
        return false;
    // Version 4 makes the shell put the event in lParam's low word, which is where windowProc
    // reads it.
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    iconVisible_ = true;
    return true;
}

void NotificationArea::hideIcon() {
    if (!iconAdded_ || !iconVisible_)
        return;
    auto data = iconData(NIF_STATE);
    data.dwStateMask = NIS_HIDDEN;
    data.dwState = NIS_HIDDEN;
    Shell_NotifyIconW(NIM_MODIFY, &data);
    iconVisible_ = false;
}

void NotificationArea::deleteIcon() {
    KillTimer(window_, balloonTimer);
    balloonUp_ = false;
    if (!iconAdded_)
        return;
    auto data = iconData(0);
    Shell_NotifyIconW(NIM_DELETE, &data);
    iconAdded_ = iconVisible_ = false;
}

Outcome NotificationArea::handOver(const Toast& toast) {
    auto balloon = iconData(NIF_INFO);
    // Each text is sized to its field. For example, a 64-unit szInfoTitle takes at most 62 units
    // of text plus the ellipsis and the closing zero.
    copyField(balloon.szInfoTitle, fieldText(toast.title, std::size(balloon.szInfoTitle)));
    // An empty szInfo removes a balloon instead of showing one: a toast without a body gets a
    // blank second line.
    std::wstring body = toast.body ? fieldText(*toast.body, std::size(balloon.szInfo)) : std::wstring();
    copyField(balloon.szInfo, body.empty() ? std::wstring(L" ") : body);
    balloon.dwInfoFlags = NIIF_NONE;
    balloon.uTimeout = balloonMs;

    // The first attempt uses the icon as it stands. If the shell rejects the balloon, the icon is
    // marked lost, so the second showIcon adds it anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!showIcon())
            break;
        if (Shell_NotifyIconW(NIM_MODIFY, &balloon))
            return Outcome::ok();
        iconAdded_ = iconVisible_ = false; // the shell lost the icon; add it once more
    }
    return {TOAST_SERVICE_REFUSED, "The notification area did not take the toast"};
}

} // namespace tw::toast_service
