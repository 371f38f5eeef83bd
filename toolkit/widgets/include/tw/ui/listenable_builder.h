#pragma once

#include "tw/ui/change_notifier.h"
#include "tw/ui/state.h"

#include <functional>

namespace tw::ui {

// Rebuilds with `builder` after every notification of `listenable`, which must outlive it.
//
//     return ListenableBuilder({.listenable = &AppState::instance(),
//                               .builder = [](BuildContext&) { return ...; }});
class ListenableBuilder : public StatefulWidget {
public:
    struct Props {
        Listenable* listenable = nullptr;
        std::function<WidgetRef(BuildContext&)> builder;
    };
    explicit ListenableBuilder(Props props) : props_(std::move(props)) {}
    const Props& props() const { return props_; }
    std::unique_ptr<StateBase> createState() const override;

private:
    Props props_;
};

} // namespace tw::ui
