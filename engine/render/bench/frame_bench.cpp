// A representative frame: the home screen with ten events (header, rows with badges, titles,
// bodies and dividers, footer), 360 x 520, at 1x and 2x, with a cold and a warm glyph cache.

#include <benchmark/benchmark.h>

#include <stdexcept>

#include "frame_scene.h"
#include "tw_render.h"
#include "tw_text.h"

namespace {

using namespace tw::render;

void configureFonts() {
    tw_font_config config{};
    config.struct_size = sizeof config;
    config.asset_font_dir = TW_BENCH_FONT_DIR;
    config.system_font_dir = "";
    if (tw_fonts_configure(&config) != TW_RENDER_OK)
        throw std::runtime_error(tw_render_last_error());
}

void frame(benchmark::State& state, float ratio, bool warm) {
    configureFonts();
    scenes::Scene scene;
    scenes::buildHomeFrame(scene);
    tw_surface* surface = nullptr;
    if (tw_surface_create(360, 520, ratio, &surface) != TW_RENDER_OK) {
        state.SkipWithError(tw_render_last_error());
        return;
    }
    tw_glyph_cache_clear();
    tw_surface_draw(surface, scene.list.data(), scene.list.size(), 0xFFFFFFFF);
    for (auto _ : state) {
        if (!warm)
            tw_glyph_cache_clear();
        if (tw_surface_draw(surface, scene.list.data(), scene.list.size(), 0xFFFFFFFF) != TW_RENDER_OK) {
            state.SkipWithError(tw_render_last_error());
            break;
        }
    }
    tw_surface_release(surface);
}

// Layout of the frame's paragraphs, which the toolkit does when the screen is built.
void layoutFrame(benchmark::State& state) {
    configureFonts();
    for (auto _ : state) {
        scenes::Scene scene;
        scenes::buildHomeFrame(scene);
        benchmark::DoNotOptimize(scene.list.size());
    }
}

BENCHMARK_CAPTURE(frame, warm_1x, 1.0f, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, cold_1x, 1.0f, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, warm_2x, 2.0f, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, cold_2x, 2.0f, false)->Unit(benchmark::kMillisecond);
BENCHMARK(layoutFrame)->Unit(benchmark::kMillisecond);

} // namespace
