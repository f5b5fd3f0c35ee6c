#pragma once
// A working repository with a bare repository as its origin, in a temporary
// folder, and a loopback server that never answers.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/process.h"
#include "support/sync/mutex.h"
#include "testkit/result_matchers.h"
#include "testkit/scoped_cwd.h"
#include "testkit/temp.h"

namespace halvo::git::testing {

namespace fs = std::filesystem;

using test::ScopedCwd;

// A loopback server that accepts connections and answers none of them: a
// remote that has stalled, until release() hangs up on every connection it
// holds and on each that comes later.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 64), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1) continue;
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        sync::Lock lock(mutex_);
        ++accepted_;
        if (released_)
          ::close(c);
        else
          held_.push_back(c);
        changed_.notify_all();
      }
    });
  }
  ~SilentServer() {
    stop_ = true;
    thread_.join();
    release();
    ::close(fd_);
  }
  std::string url(const std::string& path = "/repo.git") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Waits until `count` connections have come in all told; false when they
  // have not within `bound` (which only bounds a hang).
  bool wait_for_connections(std::size_t count, std::chrono::seconds bound = std::chrono::seconds(120)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    sync::Lock lock(mutex_);
    while (accepted_ < count)
      if (changed_.wait_until(lock, until) == std::cv_status::timeout) return accepted_ >= count;
    return true;
  }

  void release() {
    sync::Lock lock(mutex_);
    released_ = true;
    for (int c : held_) ::close(c);
    held_.clear();
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  sync::Mutex mutex_;
  sync::CondVar changed_;
  std::size_t accepted_ HALVO_GUARDED_BY(mutex_) = 0;
  bool released_ HALVO_GUARDED_BY(mutex_) = false;
  std::vector<int> held_ HALVO_GUARDED_BY(mutex_);
  std::thread thread_;
};

class GitSandbox {
 public:
  GitSandbox() {
    origin_ = dir_.path() / "origin.git";
    work_ = dir_.path() / "work";
    fs::create_directories(work_);
    git_ok({"init", "-q", "--bare", "-b", "main", origin_.string()}, dir_.path());
    git_ok({"init", "-q", "-b", "main"});
    git_ok({"remote", "add", "origin", origin_.string()});
  }

  const fs::path& root() const { return dir_.path(); }
  const fs::path& work() const { return work_; }
  const fs::path& origin() const { return origin_; }

  // The identity of later commits and tags (default "Ada Tester" <ada@example.invalid>).
  void set_identity(std::string name, std::string email) {
    name_ = std::move(name);
    email_ = std::move(email);
  }

  // Runs git with a fixed identity; `date` (git's raw form "SECONDS +0000")
  // sets both author and committer date.
  process::Outcome git(std::vector<std::string> args, fs::path cwd = {}, std::string date = "") const {
    process::Command c{.program = "git", .args = std::move(args), .cwd = cwd.empty() ? work_ : cwd};
    c.env_set = {{"GIT_AUTHOR_NAME", name_},         {"GIT_AUTHOR_EMAIL", email_},
                 {"GIT_COMMITTER_NAME", name_},      {"GIT_COMMITTER_EMAIL", email_},
                 {"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_TERMINAL_PROMPT", "0"}};
    if (!date.empty()) {
      c.env_set["GIT_AUTHOR_DATE"] = date;
      c.env_set["GIT_COMMITTER_DATE"] = date;
    }
    auto r = process::system_runner().run(c);
    EXPECT_THAT(r, IsOk());
    return r ? *r : process::Outcome{};
  }
  std::string git_ok(std::vector<std::string> args, fs::path cwd = {}, std::string date = "") const {
    std::string text;
    for (auto& a : args) text += a + " ";
    auto o = git(std::move(args), std::move(cwd), std::move(date));
    EXPECT_TRUE(o.success()) << text << ": " << o.err;
    return o.out;
  }

  // A commit changing one file, dated `seconds` after 2024-01-01.
  void commit(const std::string& message, long seconds) {
    auto file = work_ / "file.txt";
    dir_.write("work/file.txt", message + "\n");
    (void)file;
    git_ok({"add", "file.txt"});
    git_ok({"commit", "-q", "-m", message}, {}, date(seconds));
  }
  void tag(const std::string& name, long seconds, const std::string& annotation = "") {
    if (annotation.empty())
      git_ok({"tag", name}, {}, date(seconds));
    else
      git_ok({"tag", "-a", name, "-m", annotation}, {}, date(seconds));
  }
  static std::string date(long seconds) { return std::to_string(1704067200 + seconds) + " +0000"; }

  bool origin_has_tag(const std::string& name) const {
    return !git_ok({"ls-remote", "--tags", origin_.string(), "refs/tags/" + name}).empty();
  }
  bool local_has_tag(const std::string& name) const { return !git_ok({"tag", "-l", name}).empty(); }

 private:
  test::TempDir dir_{"halvo-git"};
  fs::path origin_;
  fs::path work_;
  std::string name_ = "Ada Tester";
  std::string email_ = "ada@example.invalid";
};

}  // namespace halvo::git::testing
