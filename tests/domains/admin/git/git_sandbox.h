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
#include "testkit/silent_server.h"
#include "testkit/temp.h"

namespace halvo::git::testing {

namespace fs = std::filesystem;

using test::ScopedCwd;

// A remote that has stalled: the test kit's server that takes connections and
// answers none, named by a repository URL.
class SilentServer : public test::SilentServer {
 public:
  std::string url(const std::string& path = "/repo.git") const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
  }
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
