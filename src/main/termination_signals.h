#pragma once
// The signals that end the program from outside: SIGINT, SIGTERM and SIGHUP.
// A child runs in a session of its own, so none of them reaches it; the
// program ends its children itself before it goes.
#include <functional>

namespace halvo::app {

// Blocks the three signals in the calling thread, and so in every thread it
// starts later (call it before any other thread runs), and watches them on a
// thread of its own: each one that arrives first ends every running child
// with its tree, then is handed to `then`.
void watch_termination_signals(std::function<void(int signal)> then);

// Whether a watched signal has arrived: its children are being ended, and the
// process goes next. A call that returns now was cut short by it.
bool ending_by_signal();

// For a thread that must not go on once a signal arrived (nor end the process
// with another status first): waits until the watching thread ends the process.
[[noreturn]] void wait_for_the_signals_end();

// Ends the process as the signal would have without the watch: killed by it.
[[noreturn]] void end_by_signal(int signal);

}  // namespace halvo::app
