#include "tw/change_notifier.h"

#include <algorithm>

namespace tw {

ChangeNotifier::ListenerId ChangeNotifier::addListener(Listener listener) {
    ListenerId id = nextId_++;
    listeners_.push_back(Entry{id, std::move(listener)});
    return id;
}

void ChangeNotifier::removeListener(ListenerId id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == listeners_.end())
        return;
    if (notifying_ > 0) {
        // The running notification walks the vector by index: leave a hole, compact afterwards.
        it->listener = nullptr;
        removedWhileNotifying_ = true;
    } else {
        listeners_.erase(it);
    }
}

bool ChangeNotifier::hasListeners() const noexcept {
    return std::any_of(listeners_.begin(), listeners_.end(), [](const Entry& e) { return bool(e.listener); });
}

void ChangeNotifier::notifyListeners() {
    const std::size_t count = listeners_.size();
    ++notifying_;
    struct Done {
        ChangeNotifier& self;
        ~Done() {
            if (--self.notifying_ == 0 && self.removedWhileNotifying_) {
                std::erase_if(self.listeners_, [](const Entry& e) { return !e.listener; });
                self.removedWhileNotifying_ = false;
            }
        }
    } done{*this};
    for (std::size_t i = 0; i < count; ++i) {
        // A copy, so that a listener that removes itself runs to its end.
        if (Listener listener = listeners_[i].listener)
            listener();
    }
}

} // namespace tw
