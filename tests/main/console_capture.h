/*
 * Hands out a Console that writes to two in-memory streams and returns their text as lines.
 * Reading consumes nothing, so each call gives everything since construction. The streams close
 * with this object, so it must outlive writes through its consoles.
 */
#pragma once
// A Console whose lines land in memory, for tests of what the steps print.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "main/console.h"

namespace halvo::test {

class CapturedConsole {
 public:
  CapturedConsole() : out_(open_memstream(&out_buf_, &out_len_)), err_(open_memstream(&err_buf_, &err_len_)) {}
  // Closing can still flush and move a buffer, so the buffers are freed only afterwards.
  ~CapturedConsole() {
    std::fclose(out_);
    std::fclose(err_);
    std::free(out_buf_);
    std::free(err_buf_);
  }
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  app::Console console() const { return app::Console(out_, err_); }
  std::vector<std::string> out() { return lines(out_, out_buf_, out_len_); }
  std::vector<std::string> err() { return lines(err_, err_buf_, err_len_); }

 private:
  // The references matter: the flush updates pointer and length, and copies taken at the call
  // would be stale.
  static std::vector<std::string> lines(std::FILE* f, char*& buf, std::size_t& len) {
    std::string all;
    {
      std::lock_guard lock(app::Console::write_lock());
      std::fflush(f);
      all.assign(buf ? buf : "", len);
    }
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < all.size()) {
      // "a\n\nb\n" gives "a", "" and "b"; an unfinished last line is kept.
      auto nl = all.find('\n', start);
      if (nl == std::string::npos) nl = all.size();
      out.push_back(all.substr(start, nl - start));
      start = nl + 1;
    }
    return out;
  }
  char* out_buf_ = nullptr;
  std::size_t out_len_ = 0;
  char* err_buf_ = nullptr;
  std::size_t err_len_ = 0;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace halvo::test
