#pragma once

#include "backend.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace tw::toast_service {

// The library's own thread: it owns a hidden message-only window and, while balloons are due, a
// notification-area icon that carries them. Toasts are handed to the shell there, so a slow shell
// never holds up the caller.
//
// One balloon at a time: a new balloon on the same icon replaces the one on screen (Wine, classic
// balloons), so the next toast is handed over only when the shell reports the current balloon gone
// or its ten seconds are over, whichever comes first; Wine reports nothing.
//
// The icon is added with the first toast and hidden again when the last balloon is gone; it is
// deleted only at stop. Hiding rather than deleting keeps what the shell made of the balloons (the
// toasts in the action centre), and no second icon stays in view beside the app's own.
class NotificationArea {
public:
    NotificationArea() = default;
    ~NotificationArea();
    NotificationArea(const NotificationArea&) = delete;
    NotificationArea& operator=(const NotificationArea&) = delete;

    // Starts the thread and its window; empty on success, else why not.
    std::string start();
    bool running() const { return thread_.joinable(); }

    // The icon's tooltip and image, used from the next time the icon is added or shown.
    void setAppearance(std::wstring tip, HICON icon);

    // Queues one toast. Throws std::runtime_error when the thread cannot be woken.
    void post(Toast toast, Completion done);

    // Fails the toasts still queued, deletes the icon and ends the thread.
    void stop();

private:
    struct Job {
        Toast toast;
        Completion done;
    };

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void run(std::string& failure, bool& ready);
    void handOverNext();
    void balloonGone();
    void failQueued();
    Outcome handOver(const Toast& toast);
    bool showIcon();
    void hideIcon();
    void deleteIcon();
    NOTIFYICONDATAW iconData(UINT flags);

    std::thread thread_;
    HWND window_ = nullptr;

    std::mutex mutex_;
    std::condition_variable started_;
    std::deque<Job> jobs_;
    bool wakePending_ = false;
    std::wstring tip_;
    HICON icon_ = nullptr;

    // Owned by the thread.
    bool iconAdded_ = false;
    bool iconVisible_ = false;
    bool balloonUp_ = false;
};

} // namespace tw::toast_service
