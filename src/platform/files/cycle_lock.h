#pragma once
// A lock across processes for one read-change-write cycle of a file: a
// command that reads a file, changes what it read and writes it back holds
// the lock for the whole cycle, so two such commands (in one process or in
// two) never both work from the same old contents and lose a change.
//
// The lock is an exclusive advisory lock (flock) on a lock file beside the
// file: ".<name>.lock", or "<name>.lock" for a name that already begins with
// a dot. The lock file lives only while the cycle runs: the holder removes it
// when it lets go, and a waiter that finds its lock file gone or replaced
// tries again with the new one. A lock file that a killed process left holds
// no lock and is taken over.
#include <chrono>
#include <filesystem>

#include "support/result.h"

namespace halvo::files {

class CycleLock {
 public:
  // Waits until the lock is free, at most `wait`; then fails with
  // "Cannot lock FILE: ...". The target's folder must exist.
  static Result<CycleLock> acquire(const std::filesystem::path& target,
                                   std::chrono::milliseconds wait = std::chrono::seconds(30));

  CycleLock(CycleLock&& other) noexcept;
  CycleLock& operator=(CycleLock&& other) noexcept;
  CycleLock(const CycleLock&) = delete;
  CycleLock& operator=(const CycleLock&) = delete;
  ~CycleLock();

  // Lets go early (the destructor does it otherwise).
  void release();

 private:
  CycleLock(int fd, std::filesystem::path lock_file) : fd_(fd), lock_file_(std::move(lock_file)) {}
  int fd_ = -1;
  std::filesystem::path lock_file_;
};

// The lock file of `target`.
std::filesystem::path cycle_lock_file(const std::filesystem::path& target);

}  // namespace halvo::files
