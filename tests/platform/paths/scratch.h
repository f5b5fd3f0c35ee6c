#pragma once
// A temporary folder for the platform tests (the testkit's TempDir under its
// canonical name), removed with its contents.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testkit/temp.h"

namespace halvo::platform_test {

// The permission bits of a file (setuid, setgid and sticky included); 0 when it cannot be read.
inline unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The pid of a process that has ended (to name files an ended process left).
inline pid_t ended_pid() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

class Scratch {
 public:
  Scratch() : dir_("halvo-platform"), path_(std::filesystem::canonical(dir_.path())) {}

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

  std::filesystem::path write(const std::string& rel, const std::string& content) const {
    dir_.write(rel, content);
    return path_ / rel;
  }
  // The whole file; empty when it cannot be read.
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  test::TempDir dir_;  // removed with its contents, read-only folders included
  std::filesystem::path path_;
};

}  // namespace halvo::platform_test
