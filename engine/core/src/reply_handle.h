#pragma once

#include "tw/engine/messenger.h"

#include <memory>
#include <string>

// One delivered message's answer. The queue it holds outlives the engine, so a worker thread may
// answer after the engine ended.
struct TwReplyHandle {
    std::shared_ptr<tw::engine::TaskRunner::Queue> queue;
    std::string channel;
    tw::engine::ReplyTarget target;
};

namespace tw::engine {

// Both free the handle. Answering posts the reply to the UI thread as a new task.
TwStatus sendReply(TwReplyHandle* handle, std::string reply);
TwStatus releaseReply(TwReplyHandle* handle);

} // namespace tw::engine
