#pragma once
// The release commands through the dispatcher, run from the back-end folder
// "src-vessa" of a temporary project (the version files lie one level up).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domains/admin/git/git_sandbox.h"
#include "domains/admin/git/release/register.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/temp.h"

namespace halvo::release::testing {

namespace fs = std::filesystem;
using Json = json::Value;

class ReleaseCommands {
 public:
  test::CommandHarness commands{halvo::test::process_outside(), {register_release_commands}};
};

// A project folder with its back end in "src-vessa", the current directory
// while the fixture lives.
class ProjectDir {
 public:
  fs::path root() const { return dir.path(); }
  fs::path backend() const { return dir.path() / "src-vessa"; }
  void write(const std::string& relative, const std::string& content) { dir.write(relative, content); }
  std::string read(const std::string& relative) const { return test::read_file(dir.path() / relative); }

  test::TempDir dir{"halvo-release"};

 private:
  fs::path made_ = (fs::create_directories(dir.path() / "src-vessa"), dir.path());
  git::testing::ScopedCwd cwd{dir.path() / "src-vessa"};
};

// A history of releases with conventional commits between them, by several
// authors, subjects holding "|", in the sandbox `repo` (dated one day apart
// from 2024-01-02):
//   chore: init                         (Ada)   <- v1.0.0, annotated
//   feat(ui): dark | light mode         (Bea)
//   fix: crash on start                 (Cy)    <- v1.1.0, lightweight
//   docs: readme                        (Ada)
//   feat: export 'tool -h | tool'       (Dee|x) <- 1.2.0, annotated, no "v"
//   perf: faster                        (Bea)
//   fix!: drop the old flag             (Cy)    <- HEAD, no tag
inline void write_release_history(const git::testing::GitSandbox& repo) {
  struct Step {
    const char* subject;
    const char* author;
    const char* tag;
    bool annotated;
  };
  const Step steps[] = {
      {"chore: init", "Ada", "v1.0.0", true},
      {"feat(ui): dark | light mode", "Bea", nullptr, false},
      {"fix: crash on start", "Cy", "v1.1.0", false},
      {"docs: readme", "Ada", nullptr, false},
      {"feat: export 'tool -h | tool'", "Dee|x", "1.2.0", true},
      {"perf: faster", "Bea", nullptr, false},
      {"fix!: drop the old flag", "Cy", nullptr, false},
  };
  long day = 1;
  for (const auto& s : steps) {
    const auto date = git::testing::GitSandbox::date(day * 86400);
    const auto file = repo.work() / ("f" + std::to_string(day) + ".txt");
    std::string body;
    for (long i = 0; i <= day; ++i) body += "line " + std::to_string(i) + "\n";
    std::ofstream(file, std::ios::binary) << body;
    repo.git_ok({"add", "-A"});
    repo.git_ok({"commit", "-q", "--author", std::string(s.author) + " <a@example.invalid>", "-m", s.subject}, {}, date);
    if (s.tag) {
      if (s.annotated)
        repo.git_ok({"tag", "-a", s.tag, "-m", std::string("Release ") + s.tag}, {}, date);
      else
        repo.git_ok({"tag", s.tag}, {}, date);
    }
    ++day;
  }
}

// git's lines of `git ARGS`, without the empty last one.
inline std::vector<std::string> git_lines(const git::testing::GitSandbox& repo, std::vector<std::string> args) {
  std::vector<std::string> lines;
  const std::string out = repo.git_ok(std::move(args));
  for (std::size_t at = 0; at < out.size();) {
    auto end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace halvo::release::testing
