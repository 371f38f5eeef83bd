#pragma once

#include "tw/backend/value.h"

#include <chrono>
#include <string>

namespace tidewink {

// One hook event of the paired phone user, as the lists, the toasts and the event rows see it.
//
// Immutable: the members are read through accessors and nothing sets one of them. A HookEvent is
// still a plain value that is copied or moved whole, so lists hold records by value
// (std::vector<HookEvent>) and move them along; a toast that outlives its list keeps its own copy.
// There is deliberately no operator==: two records stand for the same event when their id() values
// are equal, and whoever compares says so.
class HookEvent {
public:
    // An instant at microsecond resolution. Only shown relative to the present moment, so the local
    // time zone never enters.
    using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

    // Makes the record from one event document. Raises tw::TypeError, naming the field and the type
    // found, when a field it reads holds the wrong type: of several, the first of "type", "title",
    // "body", "timestamp", "webhookId", "payload". Fields not among these are ignored.
    static HookEvent fromFirestore(const tw::backend::Document& document);

    const std::string& id() const noexcept { return id_; }
    // "push", "feed", "widget" or any other text, the empty one included.
    const std::string& type() const noexcept { return type_; }
    const std::string& title() const noexcept { return title_; }
    // Empty when the event has no detail text.
    const std::string& body() const noexcept { return body_; }
    TimePoint timestamp() const noexcept { return timestamp_; }

private:
    HookEvent(std::string id, std::string type, std::string title, std::string body, TimePoint timestamp);

    std::string id_;
    std::string type_;
    std::string title_;
    std::string body_;
    TimePoint timestamp_;
};

} // namespace tidewink
