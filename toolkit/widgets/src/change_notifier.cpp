#include "tw/ui/change_notifier.h"

#include <algorithm>

namespace tw::ui {

Listenable::ListenerId ChangeNotifier::addListener(std::function<void()> listener) {
    const ListenerId id = nextId_++;
    listeners_.push_back({id, std::make_shared<std::function<void()>>(std::move(listener))});
    return id;
}

void ChangeNotifier::removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void ChangeNotifier::notifyListeners() {
    // A snapshot of who is registered now; each is called only if still registered at its turn.
    const std::vector<Entry> snapshot = listeners_;
    for (const Entry& entry : snapshot) {
        const bool registered = std::any_of(listeners_.begin(), listeners_.end(),
                                            [&](const Entry& e) { return e.id == entry.id; });
        if (registered)
            (*entry.listener)();
    }
}

} // namespace tw::ui
