#pragma once
// Where the start-up and set-up steps write their lines: standard output and
// standard error, or nowhere (an in-process `halvo invoke` keeps its output
// for the answer). Each line is written whole.
#include <cstdio>
#include <string_view>

#include "support/sync/mutex.h"

namespace halvo::app {

class Console {
 public:
  Console(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}
  static Console standard() { return Console(stdout, stderr); }
  static Console silent() { return Console(nullptr, nullptr); }

  void out(std::string_view line) const { write(out_, line); }
  void err(std::string_view line) const { write(err_, line); }

  // Held while a line is written; a reader of the written text from another
  // thread takes it too.
  static sync::Mutex& write_lock();

 private:
  static void write(std::FILE* f, std::string_view line);
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace halvo::app
