/*
 * Windows side of the toast backend: initialize sets the process's application user model id,
 * picks the icon that will carry the balloons, hands it with the display name to a
 * NotificationArea and starts that area's thread. show only queues the toast on that thread, and
 * shutdown stops the thread before destroying the icons it may still be using. backend() hands out
 * one instance that is created on first use and never freed.
 */
#include "backend.h"
#include "balloon_text.h"
#include "notification_area.h"

#include <shellapi.h>
#include <shobjidl.h>
#include <vector>

namespace tw::toast_service {
namespace {

// The icon that carries the balloons: the given file, else the program's own, else the system's.
HICON loadIcon(const std::optional<std::string>& path, bool& owned, std::string& why) {
    int width = GetSystemMetrics(SM_CXSMICON), height = GetSystemMetrics(SM_CYSMICON);
    // Both the file icon and the executable's icon must be destroyed later, so owned starts true;
    // only the stock fallback clears it.
    owned = true;
    // A given path that fails to load is an error: there is no fallback to the program's icon
    // then.
    if (path) {
        auto icon = static_cast<HICON>(
            LoadImageW(nullptr, wideText(*path).c_str(), IMAGE_ICON, width, height, LR_LOADFROMFILE));
        if (!icon)
            why = "The icon file " + *path + " cannot be loaded";
        return icon;
    }
    wchar_t exe[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
    HICON small = nullptr;
    // A length equal to the buffer size means the path was cut short, so it is not used and the
    // stock icon is taken instead.
    if (length > 0 && length < std::size(exe) && ExtractIconExW(exe, 0, nullptr, &small, 1) > 0 && small)
        return small;
    owned = false;
    return LoadIconW(nullptr, IDI_APPLICATION);
}

class WindowsBackend final : public Backend {
public:
    Outcome initialize(const Identity& identity) override {
        HRESULT result = SetCurrentProcessExplicitAppUserModelID(wideText(identity.appUserModelId).c_str());
        if (FAILED(result))
            return {TOAST_SERVICE_DECLINED, "The application user model id was not accepted (error " +
                                                std::to_string(static_cast<unsigned long>(result)) + ")"};
        bool owned = false;
        std::string why;
        HICON icon = loadIcon(identity.iconPath, owned, why);
        // Only a failed icon file can reach here, as the stock fallback is not checked.
        if (!icon)
            return {TOAST_SERVICE_DECLINED, why};
        if (owned)
            icons_.push_back(icon); // kept until shutdown: the thread may still be using an older one
        area_.setAppearance(fieldText(identity.displayName, 128), icon);
        if (auto failure = area_.start(); !failure.empty())
            return {TOAST_SERVICE_DECLINED, failure};
        return Outcome::ok();
    }

    bool initialized() const override { return area_.running(); }

    void show(Toast toast, Completion done) override { area_.post(std::move(toast), std::move(done)); }

    void shutdown() override {
        // The thread is stopped first so no icon is destroyed while it may still be shown.
        area_.stop();
        for (HICON icon : icons_)
            DestroyIcon(icon);
        icons_.clear();
    }

private:
    NotificationArea area_;
    std::vector<HICON> icons_;
};

} // namespace

Backend& backend() {
    // Never destroyed: at process exit its thread is already gone, and joining it then would hang.
    static auto* instance = new WindowsBackend;
    return *instance;
}

} // namespace tw::toast_service
