// One frame of the home screen's event list with 500 events, scrolled to its middle: build, layout,
// paint and raster on the headless embedding, at 1x and 2x. "rebuild" is a notification of the app
// state (every visible row built again, text kept); "scroll" moves by a row and a half per frame,
// so rows enter and leave and their text is laid out.

#include "tw/async/ui.h"
#include "tw/backend/value.h"
#include "tw/headless/headless_engine.h"
#include "tw/ui/basic.h"
#include "tw/ui/binding.h"
#include "tw/ui/listenable_builder.h"
#include "tw/ui/material_app.h"
#include "tw/ui/scroll.h"
#include "views/home_view.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <vector>

namespace {

using namespace tw::ui;
using tidewink::HookEvent;

// Builds count events spaced 7000 seconds apart, going back from a fixed instant and cycling
// through four types. Every third one has an empty body, so rows with and without detail text are
// mixed.
std::vector<HookEvent> makeEvents(int count) {
    const char* types[] = {"push", "feed", "widget", "webhook"};
    const int64_t now = 1714566600LL * 1'000'000;
    std::vector<HookEvent> events;
    for (int i = 0; i < count; ++i) {
        const int64_t us = now - int64_t(i) * 7'000'000'000LL;
        tw::backend::Map fields{
            {"type", types[i % 4]},
            {"title", "Ereignis " + std::to_string(i) + ": Build auf main abgeschlossen"},
            {"body", i % 3 == 0 ? std::string()
                                : "Alle Prüfungen bestanden, Dauer 4 min " + std::to_string(i % 60) + " s"},
            {"timestamp", tw::backend::Timestamp(us / 1'000'000, 0)}};
        events.push_back(HookEvent::fromFirestore(tw::backend::Document{"e" + std::to_string(i), fields}));
    }
    return events;
}

// A bare notifier: touch() makes the ListenableBuilder rebuild, as a notification of the app state
// would.
class Model : public ChangeNotifier {
public:
    void touch() { notifyListeners(); }
};

void frame(benchmark::State& state, double ratio, bool scroll) {
    tw::headless::HeadlessEngine engine;
    // Skips rather than measures when the fonts or the engine binding fail, since no frame could
    // be drawn.
    if (tw::headless::HeadlessView::useBundledFonts(TW_BENCH_FONT_DIR) != TW_RENDER_OK ||
        tw::ui::bind(engine.api()) != TW_STATUS_OK) {
        state.SkipWithError("no engine");
        return;
    }
    // A 360 by 520 logical view; ratio scales the physical pixels that are rastered, doubling each
    // side at 2x.
    engine.view().setMetrics(360, 520, ratio);
    const std::vector<HookEvent> events = makeEvents(500);
    Model model;
    auto controller = std::make_shared<ScrollController>();
    runApp(MaterialApp(
        {.theme = ThemeData::fromSeed(0xFFE53935),
         .home = ListenableBuilder(
             {.listenable = &model, .builder = [&](BuildContext&) -> WidgetRef {
                  // Fixed bars of 48 and 40 sit above and below, so Expanded gives the list the
                  // remaining 432 logical pixels.
                  return Column({.children = {SizedBox::height(48),
                                              Expanded(ListView::separated(
                                                  int(events.size()),
                                                  [&](BuildContext&, int i) {
                                                      return tidewink::detail::eventTile(events[size_t(i)]);
                                                  },
                                                  [](BuildContext&, int) -> WidgetRef {
                                                      return Container({.height = 1, .color = 0xFFEEEEEE});
                                                  },
                                                  controller)),
                                              SizedBox::height(40)}});
              }})}));
    // The first frame lays the list out so that maxScrollExtent is known; the jump and the second
    // frame put the view at the middle before timing starts.
    engine.view().pumpFrame();
    controller->jumpTo(controller->maxScrollExtent() / 2);
    engine.view().pumpFrame();
    double step = 90;
    for (auto _ : state) {
        if (scroll) {
            // Alternating +90 and -90 keeps the offset swinging around the middle, so it never
            // reaches either end, however many iterations run.
            controller->jumpTo(controller->offset() + step);
            step = -step;
        } else {
            model.touch();
        }
        engine.view().pumpFrame();
        // Checked after every frame, so a raster failure ends the run and is not reported as a
        // fast frame.
        if (engine.view().lastRasterStatus() != TW_RENDER_OK) {
            state.SkipWithError(engine.view().lastRasterError().c_str());
            break;
        }
    }
    // Tears the binding down, so the next benchmark case can call runApp and bind again in the
    // same process.
    WidgetsBinding::shutdown();
    tw::ui::unbind();
}

BENCHMARK_CAPTURE(frame, rebuild_1x, 1.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, rebuild_2x, 2.0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, scroll_1x, 1.0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, scroll_2x, 2.0, true)->Unit(benchmark::kMillisecond);

} // namespace
