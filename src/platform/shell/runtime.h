#pragma once
// The shared multi-threaded runtime on which asynchronous commands and
// background tasks run. It lives until the process ends.
#include <functional>

#include <asio/thread_pool.hpp>

namespace halvo::shell {

asio::thread_pool& shared_runtime();

// Starts a detached task on the shared runtime. An exception escaping the
// task is reported on standard error and ends only that task.
void spawn(std::function<void()> task);

// The same on the blocking workers: a pool of its own (64 threads, started
// on first use) for tasks that mostly wait on a child process, kept apart so
// that they cannot take every shared worker.
void spawn_blocking(std::function<void()> task);

}  // namespace halvo::shell
