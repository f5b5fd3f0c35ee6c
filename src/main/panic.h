#pragma once
// The process-wide panic report: an exception that nobody catches (in any
// thread) and every other std::terminate writes two lines to standard error
//   💥 PANIC: <message>
//   📍 BACKTRACE: <backtrace, or "disabled backtrace" unless HALVO_BACKTRACE is set>
// and ends the process with exit code 101.
#include <exception>
#include <string>

namespace halvo::app {

void install_panic_report();

// The message of a thrown value: what() of a std::exception, a thrown text
// itself, else "<nicht interpretierbar>"; "<nicht interpretierbar>" for none.
std::string panic_message(std::exception_ptr e);

// The two lines, without the final line break.
std::string panic_report(std::exception_ptr e, bool with_backtrace);

// Flushes the standard streams and ends the process at once: no static
// destructors run while other threads may still use what they would destroy.
[[noreturn]] void exit_process(int code);

}  // namespace halvo::app
