#pragma once
// Many independent items of one command spread over the blocking workers, the calling
// thread taking its share, so that the call ends when every item is done whether or not
// any worker was free to help.
#include <cstddef>
#include <functional>

namespace halvo::shell {

// Calls work(i) once for every i below count, on the calling thread and on up to
// `helpers` blocking workers (default: one fewer than the machine's cores). Returns when
// every call has ended; the first exception a call threw is then thrown here.
void spread_over_workers(std::size_t count, const std::function<void(std::size_t)>& work,
                         std::size_t helpers = 0);

// Calls main() on the calling thread while up to `helpers` blocking workers (default: one
// fewer than the machine's cores) each call help() beside it, as soon as they are free.
// help() is to return once main has let it know it may (main's own affair); a worker
// that comes free only after main has returned does not call it. Returns when main and
// every help() begun have returned; the exception of main, else the first of a help(),
// is then thrown here.
void run_with_helpers(const std::function<void()>& main, const std::function<void()>& help,
                      std::size_t helpers = 0);

}  // namespace halvo::shell
