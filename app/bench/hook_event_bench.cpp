// The live query's cost per snapshot: a whole 500-document runQuery answer, as the REST interface
// returns it, turned into 500 records. Split into the JSON reader, the typed-value decoding and the
// record conversion, and all three together.

#include "models/hook_event.h"
#include "tw/backend/value_json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Matches the live query's limit, so one answer is one full snapshot.
constexpr int documentCount = 500;

// Pretty-printed as the interface sends it, with the fields an event writer stores.
std::string makeAnswer() {
    static const char* const types[] = {"push", "feed", "widget"};
    nlohmann::json answer = nlohmann::json::array();
    for (int i = 0; i < documentCount; ++i) {
        const std::string id = "k3Jd8sPq0xLm" + std::to_string(100000 + i);
        // Varies minutes, seconds and fraction per document, so the timestamp reader never sees
        // the same text twice in a row; for i = 0 the clock part is 12:10:10.100000, and for i =
        // 499 the fraction is 103493, still six digits.
        const std::string time = "2024-05-01T12:" + std::to_string(10 + i % 50) + ":" +
                                 std::to_string(10 + i % 49) + "." + std::to_string(100000 + i * 7) + "Z";
        nlohmann::json payload;
        payload["source"]["stringValue"] = "ci";
        // The REST encoding carries integers as strings, so the decoder has to convert this text.
        payload["build"]["integerValue"] = std::to_string(4000 + i);
        payload["ok"]["booleanValue"] = i % 5 != 0;
        payload["duration"]["doubleValue"] = 192.5;

        nlohmann::json fields;
        fields["userId"]["stringValue"] = "Qm7hT2vXc9bZ4yR1wE6uA3sD5fG8";
        fields["type"]["stringValue"] = types[i % 3];
        fields["title"]["stringValue"] = "Build #" + std::to_string(4000 + i) + " finished";
        fields["body"]["stringValue"] = "Branch main, 2 warnings, deployed to staging in 3m 12s.";
        fields["timestamp"]["timestampValue"] = time;
        fields["webhookId"]["stringValue"] = "wh_" + std::to_string(i % 7);
        fields["payload"]["mapValue"]["fields"] = std::move(payload);

        nlohmann::json element;
        // name carries the full resource path, ending in the document id.
        element["document"]["name"] = "projects/tidewinkcloud/databases/(default)/documents/events/" + id;
        element["document"]["fields"] = std::move(fields);
        element["document"]["createTime"] = time;
        element["document"]["updateTime"] = time;
        element["readTime"] = "2024-05-01T13:00:00.000000Z";
        answer.push_back(std::move(element));
    }
    // Indented by two spaces, so the reader also pays for the whitespace.
    return answer.dump(2);
}

// Built once and shared by every benchmark, so building the answer is never timed.
const std::string& answerText() {
    static const std::string text = makeAnswer();
    return text;
}

void setCounters(benchmark::State& state) {
    // Items count documents and bytes count the answer's length, per iteration, so the report
    // gives documents and bytes per second.
    state.SetItemsProcessed(state.iterations() * documentCount);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(answerText().size()));
}

void BM_ReadJson(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(answerText()));
    }
    setCounters(state);
}

void BM_DecodeDocuments(benchmark::State& state) {
    // Parsed outside the loop, so only the typed-value decoding is timed.
    const nlohmann::json answer = nlohmann::json::parse(answerText());
    for (auto _ : state) {
        benchmark::DoNotOptimize(tw::backend::decodeQueryResponse(answer));
    }
    setCounters(state);
}

std::vector<tidewink::HookEvent> convert(const std::vector<tw::backend::Document>& documents) {
    std::vector<tidewink::HookEvent> events;
    events.reserve(documents.size());
    for (const auto& document : documents) {
        events.push_back(tidewink::HookEvent::fromFirestore(document));
    }
    return events;
}

void BM_ConvertEvents(benchmark::State& state) {
    // Decoded once outside the loop, so only the fromFirestore conversion is timed.
    const auto documents = tw::backend::parseQueryResponse(answerText());
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert(documents));
    }
    setCounters(state);
}

void BM_WholeAnswerToEvents(benchmark::State& state) {
    for (auto _ : state) {
        // The full path per snapshot: reading, decoding and conversion in one call.
        benchmark::DoNotOptimize(convert(tw::backend::parseQueryResponse(answerText())));
    }
    setCounters(state);
}

BENCHMARK(BM_ReadJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeDocuments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeAnswerToEvents)->Unit(benchmark::kMicrosecond);

} // namespace
