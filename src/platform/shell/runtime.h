#pragma once
// The shared worker pools on which asynchronous commands and background tasks
// run. They live until the process ends and start their threads on first use.
#include <functional>

#include "support/result.h"

namespace halvo::shell {

// Starts a detached task on the shared workers (twice as many as cores, at
// least 4). An exception escaping the task is reported on standard error and
// ends only that task. Fails when no worker is free and no thread can be
// started; the task is then not run.
Status spawn(std::function<void()> task);

// The same on the blocking workers: a pool of its own (up to 64 threads) for
// tasks that mostly wait on a child process, kept apart so that they cannot
// take every shared worker.
Status spawn_blocking(std::function<void()> task);

}  // namespace halvo::shell
