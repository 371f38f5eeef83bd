// The listener against a running local backend (TW_LOCALBACKEND_ENV names its env file; start one
// with `localbackend/run start`): billed document reads per unchanged poll, and the time from a
// write to the snapshot that shows it at the product's poll interval.
#include "tw/backend/native/backend_app.h"
#include "tw/backend/testing/local_backend.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>

namespace {

using namespace tw::backend;
using namespace tw::backend::testing;

struct Session {
    TemporaryFolder folder;
    std::string phoneUser = uniqueId("bench");
    std::unique_ptr<native::BackendApp> app;

    explicit Session(native::ListenerTiming timing) {
        native::ClientSettings settings = testSettings(folder.path());
        settings.timing = timing;
        app = std::make_unique<native::BackendApp>(testOptions(), settings);
        app->auth().signInAnonymously();
        pair(*app->auth().idToken(), phoneUser);
        for (int i = 0; i < 50; ++i)
            writeEvent(phoneUser, i);
    }
    QuerySpec query() const {
        return QuerySpec{"events", {{"userId", Value(phoneUser)}}, {{"timestamp", true}}, 500};
    }
};

void BM_BilledReadsPerUnchangedPoll(benchmark::State& state) {
    native::ListenerTiming timing;
    timing.pollInterval = std::chrono::milliseconds(1);
    Session session(timing);
    std::atomic<int> snapshots{0};
    auto listener = session.app->listen(
        session.query(), [&](const auto&, bool) { ++snapshots; }, [](const auto&) {});
    waitFor([&] { return snapshots.load() >= 1; });
    const std::uint64_t before = session.app->store().billedReads();
    std::int64_t polls = 0;
    for (auto _ : state) {
        // One poll: wait for the reads of one probe to be billed.
        const std::uint64_t start = session.app->store().billedReads();
        waitFor([&] { return session.app->store().billedReads() >= start + 2; });
        ++polls;
    }
    listener.reset();
    state.counters["reads_per_poll"] =
        static_cast<double>(session.app->store().billedReads() - before) / static_cast<double>(polls);
    state.counters["snapshots_after_first"] = snapshots.load() - 1;
}
BENCHMARK(BM_BilledReadsPerUnchangedPoll)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_WriteToSnapshotAtDefaultPoll(benchmark::State& state) {
    Session session(native::ListenerTiming{});
    std::atomic<int> snapshots{0};
    auto listener = session.app->listen(
        session.query(), [&](const auto&, bool) { ++snapshots; }, [](const auto&) {});
    waitFor([&] { return snapshots.load() >= 1; });
    int second = 1000;
    for (auto _ : state) {
        const int seen = snapshots.load();
        writeEvent(session.phoneUser, ++second);
        waitFor([&] { return snapshots.load() > seen; }, std::chrono::seconds(60));
    }
}
BENCHMARK(BM_WriteToSnapshotAtDefaultPoll)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
