#include "channel_call.h"

#include "tw/async/ui.h"
#include "tw/channels/platform_error.h"
#include "tw/channels/protocol.h"
#include "tw/errors.h"

namespace tw::channels {

namespace {

struct PendingCall {
    std::string channel;
    UniqueFunction<void(CallOutcome)> onOutcome;
};

void onReply(void* userData, const char* reply, size_t size) {
    auto* call = static_cast<PendingCall*>(userData);
    call->onOutcome(readReply(call->channel, std::string_view(reply, size)));
}

// Without a reply (the engine ended first) the outcome handler is dropped unrun; a completer it
// holds then breaks its promise, so the caller is not left waiting.
void releaseCall(void* userData) {
    delete static_cast<PendingCall*>(userData);
}

} // namespace

void sendCall(std::string_view channel, std::string_view method, const nlohmann::json& args,
              UniqueFunction<void(CallOutcome)> onOutcome) {
    const TwEngineApi* api = ui::api();
    if (!api)
        throw std::logic_error("tw::MethodChannel: the toolkit is not bound to an engine");
    const std::string message = methodCall(method, args).dump();
    auto* call = new PendingCall{std::string(channel), std::move(onOutcome)};
    // The engine releases `call` whatever happens, after the reply or instead of it.
    api->messenger_send(api->messenger, channel.data(), channel.size(), message.data(), message.size(),
                        &onReply, call, &releaseCall);
}

CallOutcome readReply(std::string_view channel, std::string_view reply) {
    const nlohmann::json parsed = parseOrDiscard(reply);
    if (parsed.is_object()) {
        if (auto result = parsed.find("result"); result != parsed.end())
            return CallOutcome{*result, nullptr};
        if (auto error = parsed.find("error"); error != parsed.end() && error->is_object())
            return CallOutcome{nullptr,
                               std::make_exception_ptr(PlatformError(stringField(*error, "code", "unknown"),
                                                                     stringField(*error, "message")))};
    }
    return CallOutcome{nullptr,
                       std::make_exception_ptr(FormatError("the reply on channel \"" + std::string(channel) +
                                                           "\" is not a channel reply"))};
}

} // namespace tw::channels
