/*
 * Turns one method call into a Future, completed with the reply's result or the error sendCall's
 * outcome carries.
 */
#include "tw/channels/method_channel.h"

#include "channel_call.h"
#include "tw/async/completer.h"

namespace tw {

Future<nlohmann::json> MethodChannel::invoke(std::string method, nlohmann::json args) const {
    Completer<nlohmann::json> completer;
    // Taken before the completer moves into the callback, which completes it on the UI thread.
    Future<nlohmann::json> reply = completer.future();
    channels::sendCall(name_, method, args,
                       [completer = std::move(completer)](channels::CallOutcome outcome) mutable {
                           if (outcome.error)
                               completer.completeError(std::move(outcome.error));
                           else
                               completer.complete(std::move(outcome.result));
                       });
    return reply;
}

} // namespace tw
