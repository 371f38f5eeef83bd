// Converting a 500-document result to the stream event the bridge sends, as text.
#include "snapshot_event.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tw::backend;

// Builds 500 documents with seven fields each, including a nested map. Their timestamps are one
// second apart, and all share one stored time text.
std::vector<native::StoredDocument> result() {
    std::vector<native::StoredDocument> documents;
    for (int i = 0; i < 500; ++i) {
        Map fields{{"userId", Value("phone-user-1")},
                   {"type", Value("push")},
                   {"title", Value("Build " + std::to_string(i) + " finished")},
                   {"body", Value("All 1,284 checks passed on main in 4 min 12 s.")},
                   {"timestamp", Value(Timestamp(1700000000 + i, 123456000))},
                   {"webhookId", Value("hook-42")},
                   {"payload", Value(Map{{"status", Value("ok")}, {"count", Value(i)}})}};
        documents.push_back(
            {Document{"event" + std::to_string(i), std::move(fields)}, "2024-01-01T00:00:00.123456Z"});
    }
    return documents;
}

void BM_SnapshotEvent500(benchmark::State& state) {
    // Built once, outside the timed loop, so only the conversion and dump() are measured.
    const std::vector<native::StoredDocument> documents = result();
    for (auto _ : state) {
        std::string text = bridges::snapshotEvent(documents, false).dump();
        // Keeps the text observable, so the conversion cannot be optimised away.
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SnapshotEvent500)->Unit(benchmark::kMicrosecond);

} // namespace
