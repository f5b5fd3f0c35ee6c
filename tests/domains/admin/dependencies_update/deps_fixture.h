#pragma once
// A developed project in a temporary folder for the dependency tests: the
// working folder is <tmp>/work (so the version cache lands in <tmp>), PATH
// holds <tmp>/bin for stand-in programs, then what the test adds, and npm
// asks a loopback registry.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/process/process.h"
#include "testkit/http_server.h"
#include "testkit/outside.h"
#include "testkit/scoped_cwd.h"
#include "testkit/temp.h"

namespace halvo::dependencies_update::testing {

namespace fs = std::filesystem;

// pnpm and yarn, installed by scripts/install-deps.
// The user's home from the password database: the fixture moves HOME.
inline fs::path real_home() {
  const passwd* pw = ::getpwuid(::getuid());
  return pw ? fs::path(pw->pw_dir) : fs::path("/root");
}

inline fs::path node_tools_bin() {
  const char* dir = std::getenv("HALVO_NODE_TOOLS");
  return (dir ? fs::path(dir) : real_home() / ".cache/halvo/node-tools") / "node_modules/.bin";
}

class DepsProject : public ::testing::Test {
 protected:
  // `path_tail`: what follows <tmp>/bin on PATH ("" for nothing else).
  explicit DepsProject(std::string path_tail = "/usr/bin:/bin")
      : path_{"PATH", bin().string() + (path_tail.empty() ? "" : ":" + path_tail)} {}

  fs::path bin() const { return dir.path() / "bin"; }
  fs::path work() const { return dir.path() / "work"; }

  fs::path write(const fs::path& rel, const std::string& content) const {
    auto p = work() / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  // A stand-in program: appends "$PWD|args" to <tmp>/calls.log, then runs `body`.
  void fake(const std::string& name, const std::string& body = "exit 0") const {
    const auto p = bin() / name;
    std::ofstream(p) << "#!/bin/sh\necho \"" << name << "|$PWD|$*\" >> '" << (dir.path() / "calls.log").string()
                     << "'\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  // The logged calls, "name|cwd|args" each.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::ifstream in(dir.path() / "calls.log");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::string cwd_text() const { return fs::canonical(work()).string(); }

  test::TempDir dir{"halvo-deps"};
  bool made_ = (fs::create_directories(dir.path() / "work"), fs::create_directories(dir.path() / "bin"), true);
  test::ScopedCwd cwd_{dir.path() / "work"};
  test::HttpServer registry;
  test::ScopedEnv path_;
  test::ScopedEnv npm_registry_{"npm_config_registry", registry.base_url() + "/"};
  test::ScopedEnv npm_cache_{"npm_config_cache", (dir.path() / "npm-cache").string()};
  test::ScopedEnv notifier_{"npm_config_update_notifier", "false"};
  test::ScopedEnv pnpm_home_{"PNPM_HOME", std::nullopt};
  // rustup finds its toolchains through the real home.
  test::ScopedEnv rustup_{"RUSTUP_HOME", std::getenv("RUSTUP_HOME") ? std::getenv("RUSTUP_HOME")
                                                                    : (real_home() / ".rustup").string()};
  test::ScopedEnv cargo_home_{"CARGO_HOME", std::getenv("CARGO_HOME") ? std::getenv("CARGO_HOME")
                                                                      : (real_home() / ".cargo").string()};
  test::ScopedEnv home_{"HOME", dir.path().string()};
  // The room's outside world: the real runner and client, the settings above.
  const Outside outside = test::process_outside();
};

}  // namespace halvo::dependencies_update::testing
