#pragma once

#include "models/hook_event.h"
#include "tw/ui/widget.h"

#include <chrono>
#include <functional>
#include <string>

namespace tidewink {

// What the tests reach of the home screen's file-private parts.
namespace detail {

// The row of one event (the event row of the home screen's list). The row refers to `event`,
// which must outlive it, as a list's rows refer into the app state's list.
tw::ui::WidgetRef eventTile(const HookEvent& event);

// The relative time text a row shows for an event time, read against the current time.
std::string formatEventTime(HookEvent::TimePoint timestamp);

// Where rows read the current time; tests fix it. An empty function restores the system clock.
using WallClock = std::function<HookEvent::TimePoint()>;
void setWallClock(WallClock clock);

} // namespace detail

} // namespace tidewink
