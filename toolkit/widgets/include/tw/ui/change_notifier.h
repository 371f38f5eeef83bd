#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tw::ui {

// Something that tells listeners it changed. A listener is a function registered by
// addListener(), which answers the id that removeListener() takes.
class Listenable {
public:
    using ListenerId = uint64_t;
    virtual ~Listenable() = default;
    virtual ListenerId addListener(std::function<void()> listener) = 0;
    virtual void removeListener(ListenerId id) = 0;
};

// The change-notification base: every registered listener is called once per notification, in
// the order they were added. A listener removed during a notification is not called if its turn
// has not come; one added during it is called from the next notification on. The same function
// added twice is two listeners.
class ChangeNotifier : public Listenable {
public:
    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    ListenerId addListener(std::function<void()> listener) override;
    void removeListener(ListenerId id) override;
    bool hasListeners() const { return !listeners_.empty(); }

protected:
    void notifyListeners();

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<std::function<void()>> listener;
    };
    std::vector<Entry> listeners_;
    ListenerId nextId_ = 1;
};

// A notifier around one value: setting a different value notifies.
template <typename T>
class ValueNotifier : public ChangeNotifier {
public:
    explicit ValueNotifier(T value) : value_(std::move(value)) {}
    const T& value() const { return value_; }
    void setValue(T value) {
        if (value == value_)
            return;
        value_ = std::move(value);
        notifyListeners();
    }

private:
    T value_;
};

} // namespace tw::ui
