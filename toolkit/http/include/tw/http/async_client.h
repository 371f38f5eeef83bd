#pragma once

#include "tw/async/future.h"
#include "tw/http/message.h"

namespace tw::http {

// send() without blocking the UI thread: the request runs on a worker thread of its own, and the
// Future completes on the UI thread with the response, or fails with send()'s exception unchanged
// (UrlError, tw::FormatError, TransportError: the very object the worker caught).
//
// UI thread; the toolkit must be bound to an engine (tw::ui::bind).
//
// - The worker touches nothing of the UI thread's: it owns its copy of the request, and the only
//   thing it does with the result is post it to the UI thread's task queue.
// - A request cannot be cancelled. Dropping the Future lets the worker finish; its response is
//   discarded, and a failure goes to the report of uncaught errors, as for any dropped Future.
// - Workers are detached: a request still waiting for its server never holds up the end of the
//   process. A result that arrives after the engine has ended is dropped on the worker, unseen.
Future<Response> sendAsync(Request request);

} // namespace tw::http
