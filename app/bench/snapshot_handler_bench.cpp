#include "app_state_testing.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using tidewink::AppState;
using tidewink::HookEvent;
using tidewink::testing::AppStateAccess;

std::vector<HookEvent> eventList(int first, int count) {
    std::vector<HookEvent> list;
    list.reserve(count);
    for (int i = first + count - 1; i >= first; --i) {
        tw::backend::Map fields{{"userId", "phone-user"},
                                {"type", "push"},
                                {"title", "Event " + std::to_string(i)},
                                {"body", "Something happened, number " + std::to_string(i)},
                                {"timestamp", tw::backend::Timestamp(1714566600 + i, 0)}};
        // Ids as the store makes them: 20 letters and digits.
        std::string id = "aB3dE5gH7jK9mN" + std::to_string(100000 + i);
        list.push_back(HookEvent::fromFirestore(tw::backend::Document{id, fields}));
    }
    return list;
}

// 500 known events, then a list of 500 of which `fresh` are new on top (the oldest leave it). The
// service is not initialised, so a new event's send returns at once: this is the handler's own cost.
void handle(benchmark::State& bench, int fresh) {
    AppState& state = AppState::instance();
    AppStateAccess::deliver(state, eventList(0, 500)); // the first list: silent
    const std::vector<HookEvent> known = eventList(0, 500);
    const std::vector<HookEvent> next = eventList(fresh, 500);
    for (auto _ : bench) {
        bench.PauseTiming();
        AppStateAccess::deliver(state, known);
        std::vector<HookEvent> list = next;
        bench.ResumeTiming();
        AppStateAccess::deliver(state, std::move(list));
    }
    bench.counters["unread"] = static_cast<double>(state.unreadCount());
    AppStateAccess::reset();
}

void BM_SnapshotHandler_500Against500Known_NoneNew(benchmark::State& bench) {
    handle(bench, 0);
}
void BM_SnapshotHandler_500Against500Known_OneNew(benchmark::State& bench) {
    handle(bench, 1);
}

} // namespace

BENCHMARK(BM_SnapshotHandler_500Against500Known_NoneNew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapshotHandler_500Against500Known_OneNew)->Unit(benchmark::kMicrosecond);
