#include "models/hook_event.h"

#include "tw/errors.h"

#include <string_view>

namespace tidewink {

namespace {

using tw::backend::Map;
using tw::backend::Value;

[[noreturn]] void wrongType(std::string_view expected, const Value& found, std::string_view field) {
    std::string where = "\"";
    where.append(field).push_back('"');
    throw tw::TypeError::unexpected(expected, tw::backend::describe(found.kind()), where);
}

// Only null or absence gives the fallback; an empty text is a text like any other.
std::string textOr(const Map& fields, std::string_view field, std::string_view fallback) {
    const Value* value = fields.find(field);
    if (value == nullptr || value->isNull()) {
        return std::string(fallback);
    }
    if (const auto* text = value->getIf<std::string>()) {
        return *text;
    }
    wrongType("a text", *value, field);
}

HookEvent::TimePoint timestampOrNow(const Map& fields) {
    using std::chrono::microseconds;
    const Value* value = fields.find("timestamp");
    if (value == nullptr || value->isNull()) {
        return std::chrono::floor<microseconds>(std::chrono::system_clock::now());
    }
    if (const auto* timestamp = value->getIf<tw::backend::Timestamp>()) {
        // Nanoseconds are never negative, so truncating them also truncates before 1970.
        return HookEvent::TimePoint(
            microseconds(timestamp->seconds() * 1'000'000 + timestamp->nanos() / 1'000));
    }
    wrongType("a timestamp", *value, "timestamp");
}

// A field whose value is dropped, but whose type is still held to the document's contract.
template <typename T>
void checkOptional(const Map& fields, std::string_view field, std::string_view expected) {
    const Value* value = fields.find(field);
    if (value != nullptr && !value->isNull() && value->getIf<T>() == nullptr) {
        wrongType(expected, *value, field);
    }
}

} // namespace

HookEvent::HookEvent(std::string id, std::string type, std::string title, std::string body,
                     TimePoint timestamp)
    : id_(std::move(id)), type_(std::move(type)), title_(std::move(title)), body_(std::move(body)),
      timestamp_(timestamp) {}

HookEvent HookEvent::fromFirestore(const tw::backend::Document& document) {
    const Map& fields = document.fields;
    // The order decides which error surfaces when several fields are wrong.
    std::string type = textOr(fields, "type", "feed");
    std::string title = textOr(fields, "title", "");
    std::string body = textOr(fields, "body", "");
    const TimePoint timestamp = timestampOrNow(fields);
    checkOptional<std::string>(fields, "webhookId", "a text");
    checkOptional<Map>(fields, "payload", "a map");
    return HookEvent(document.id, std::move(type), std::move(title), std::move(body), timestamp);
}

} // namespace tidewink
