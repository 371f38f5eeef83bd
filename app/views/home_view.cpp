#include "views/home_view.h"

#include "tw/ui/basic.h"
#include "tw/ui/text.h"
#include "views/glyphs.h"
#include "views/palette.h"

#include <string>

namespace tidewink {

using namespace tw::ui;

namespace {

detail::WallClock& wallClock() {
    static detail::WallClock clock;
    return clock;
}

HookEvent::TimePoint now() {
    if (const auto& clock = wallClock())
        return clock();
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// The look of an event type: the colour of its badge and its glyph.
struct TypeStyle {
    Color color;
    IconData icon;
};

// Exact, case-sensitive comparison in this order; every other text, the empty one included, is
// the last row.
TypeStyle typeStyleOf(const std::string& type) {
    if (type == "push")
        return {0xFFE53935, glyphs::notifications};
    if (type == "feed")
        return {0xFF1E88E5, glyphs::list};
    if (type == "widget")
        return {0xFF8E24AA, glyphs::nowWidgets};
    return {0xFF9E9E9E, glyphs::helpOutline};
}

// One event as a row of the home screen's list: the type badge, then the title with the relative
// time at its right end, and under it the body when there is one. No state, no taps.
class EventTile : public StatelessWidget {
public:
    explicit EventTile(const HookEvent& event) : event(event) {}

    // Not owned: a reference into the app state's current list.
    const HookEvent& event;

    WidgetRef build(BuildContext&) const override {
        const TypeStyle style = typeStyleOf(event.type());
        WidgetList lines{
            Row({.children = {
                     Expanded(Text(event.title(), {.fontSize = 13, .fontWeight = 600},
                                   {.maxLines = 1, .overflow = TextOverflow::ellipsis})),
                     SizedBox::width(8),
                     Text(_formatTime(event.timestamp()), {.fontSize = 11, .color = palette::lightGrey}),
                 }})};
        if (!event.body().empty()) {
            lines.push_back(SizedBox::height(2));
            lines.push_back(Text(event.body(), {.fontSize = 12, .color = palette::grey},
                                 {.maxLines = 2, .overflow = TextOverflow::ellipsis}));
        }
        return Padding(
            {EdgeInsets::symmetric(16, 10),
             Row({.crossAxisAlignment = CrossAxisAlignment::start,
                  .children = {
                      Container({.width = 34,
                                 .height = 34,
                                 .decoration = BoxDecoration{.color = withOpacity(style.color, 0.12),
                                                             .borderRadius = BorderRadius::circular(8)},
                                 .child = Center(Icon(style.icon, {.size = 17, .color = style.color}))}),
                      SizedBox::width(12),
                      Expanded(Column({.crossAxisAlignment = CrossAxisAlignment::start,
                                       .mainAxisSize = MainAxisSize::min,
                                       .children = std::move(lines)})),
                  }})});
    }

    // Whole seconds, minutes, hours and days since `timestamp`, each cut toward zero; under a
    // minute, and for any time in the future, "Jetzt".
    static std::string _formatTime(HookEvent::TimePoint timestamp) {
        const int64_t micros = (now() - timestamp).count();
        if (micros / 1'000'000 < 60)
            return "Jetzt";
        if (const int64_t minutes = micros / 60'000'000; minutes < 60)
            return std::to_string(minutes) + "m";
        if (const int64_t hours = micros / 3'600'000'000; hours < 24)
            return std::to_string(hours) + "h";
        return std::to_string(micros / 86'400'000'000) + "d";
    }
};

} // namespace

namespace detail {

WidgetRef eventTile(const HookEvent& event) {
    return EventTile(event);
}

std::string formatEventTime(HookEvent::TimePoint timestamp) {
    return EventTile::_formatTime(timestamp);
}

void setWallClock(WallClock clock) {
    wallClock() = std::move(clock);
}

} // namespace detail

} // namespace tidewink
