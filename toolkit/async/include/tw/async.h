#pragma once

// The async runtime: futures, completers, streams, and the toolkit's link to the UI thread.
#include "tw/async/completer.h"
#include "tw/async/delay.h"
#include "tw/async/future.h"
#include "tw/async/stream.h"
#include "tw/async/ui.h"
#include "tw/async/uncaught_error.h"
