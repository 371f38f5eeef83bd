#pragma once

// The JSON spoken over the engine's channels, shared by the app side and the native side
// (header-only, so every plug-in compiles it into itself). engine/README.md describes it in full.
//
//   method call   {"method": "<name>", "args": <any>}
//   reply         {"result": <any>}  or  {"error": {"code": "<code>", "message": "<text>"}}
//   stream        "listen" (args: the stream's arguments) answers {"result": {"stream": <id>}};
//                 "cancel" (args: {"stream": <id>}) answers {"result": null};
//                 events go native to app on the same channel, one-way:
//                 {"stream": <id>, "event": <any>} | {"stream": <id>, "error": {...}} | {"stream": <id>,
//                 "done": true}
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tw::channels {

inline constexpr std::string_view listenMethod = "listen";
inline constexpr std::string_view cancelMethod = "cancel";

// Error codes the engine and these helpers use; handlers may use codes of their own.
inline constexpr std::string_view noHandlerCode = "no_handler";   // the engine: nobody listens on the channel
inline constexpr std::string_view noReplyCode = "no_reply";       // the engine: the handler dropped the call
inline constexpr std::string_view badRequestCode = "bad_request"; // the message is not a method call
inline constexpr std::string_view unknownMethodCode = "unknown_method"; // the handler has no such method
inline constexpr std::string_view internalCode = "internal";            // the handler failed

inline nlohmann::json methodCall(std::string_view method, nlohmann::json args) {
    return nlohmann::json{{"method", method}, {"args", std::move(args)}};
}

inline nlohmann::json successReply(nlohmann::json result) {
    return nlohmann::json{{"result", std::move(result)}};
}

inline nlohmann::json errorObject(std::string_view code, std::string_view message) {
    return nlohmann::json{{"code", code}, {"message", message}};
}

inline nlohmann::json errorReply(std::string_view code, std::string_view message) {
    return nlohmann::json{{"error", errorObject(code, message)}};
}

inline nlohmann::json streamEvent(std::int64_t stream, nlohmann::json event) {
    return nlohmann::json{{"stream", stream}, {"event", std::move(event)}};
}

inline nlohmann::json streamError(std::int64_t stream, std::string_view code, std::string_view message) {
    return nlohmann::json{{"stream", stream}, {"error", errorObject(code, message)}};
}

inline nlohmann::json streamDone(std::int64_t stream) {
    return nlohmann::json{{"stream", stream}, {"done", true}};
}

// Lenient readers: a malformed message gives the fallback instead of throwing.
inline std::string stringField(const nlohmann::json& object, std::string_view key,
                               std::string fallback = {}) {
    if (object.is_object()) {
        auto it = object.find(key);
        if (it != object.end() && it->is_string())
            return it->get<std::string>();
    }
    return fallback;
}

inline nlohmann::json parseOrDiscard(std::string_view text) {
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace tw::channels
