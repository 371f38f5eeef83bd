#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tw {

// A base for objects that tell listeners when they changed. Screens register a callback and
// rebuild when it runs.
//
// Each notifyListeners() calls every listener registered when it starts, once, in the order they
// were added. A listener removed during a notification (by itself or by another) is not called
// any more; one added during a notification is called from the next one on. UI thread only.
class ChangeNotifier {
public:
    using Listener = std::function<void()>;
    // Names a registration, for removeListener.
    using ListenerId = std::uint64_t;

    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;
    virtual ~ChangeNotifier() = default;

    ListenerId addListener(Listener listener);
    // Removing an id that is not registered (any more) does nothing.
    void removeListener(ListenerId id);
    bool hasListeners() const noexcept;

protected:
    void notifyListeners();

private:
    struct Entry {
        ListenerId id;
        Listener listener;
    };

    std::vector<Entry> listeners_;
    ListenerId nextId_ = 1;
    int notifying_ = 0;
    bool removedWhileNotifying_ = false;
};

} // namespace tw
