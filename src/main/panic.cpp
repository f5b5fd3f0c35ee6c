#include "main/panic.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/env/env.h"

namespace halvo::app {
namespace {

std::string backtrace_text() {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  char** symbols = ::backtrace_symbols(frames, n);
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += "\n  ";
    out += std::to_string(i);
    out += ": ";
    out += symbols ? symbols[i] : "?";
  }
  std::free(symbols);
  return out;
}

bool backtrace_enabled() {
  auto v = env::get("HALVO_BACKTRACE");
  return v && !v->empty() && *v != "0";
}

[[noreturn]] void on_terminate() {
  std::string report = panic_report(std::current_exception(), backtrace_enabled());
  report += '\n';
  std::fflush(stdout);
  (void)!::write(STDERR_FILENO, report.data(), report.size());
  std::_Exit(101);
}

}  // namespace

std::string panic_message(std::exception_ptr e) {
  constexpr std::string_view kUnreadable = "<nicht interpretierbar>";
  if (!e) return std::string(kUnreadable);
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? s : std::string(kUnreadable);
  } catch (...) {
  }
  return std::string(kUnreadable);
}

std::string panic_report(std::exception_ptr e, bool with_backtrace) {
  return "💥 PANIC: " + panic_message(e) + "\n📍 BACKTRACE: " + (with_backtrace ? backtrace_text() : "disabled backtrace");
}

void install_panic_report() { std::set_terminate(on_terminate); }

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace halvo::app
