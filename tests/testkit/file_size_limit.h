#pragma once
// A full disk for the writes of one test: while it lives, no regular file of
// the process grows past `bytes` (RLIMIT_FSIZE, which binds root too); a write
// beyond fails with EFBIG ("File too large") instead of ending the process
// with SIGXFSZ. It holds for the whole process, so keep its scope to the
// write under test.
#include <signal.h>
#include <sys/resource.h>

namespace halvo::test {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

}  // namespace halvo::test
