#pragma once
// The build commands on a harness, run in a temporary project
// folder that is the current directory, with fresh data folders (the build
// store and the secrets key live there) and no signing values armed.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "domains/admin/git/build/register.h"
#include "domains/admin/git/build/platform.h"
#include "domains/admin/git/build/signing/bundler_signing.h"
#include "domains/admin/git/git_sandbox.h"
#include "platform/env/env.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/temp.h"

namespace halvo::build::testing {

namespace fs = std::filesystem;
using Json = json::Value;

class BuildCommands : public test::CommandHarness {
 public:
  BuildCommands() : CommandHarness{test::process_outside(), {register_build_commands}} { disarm_bundler_signing(); }
  ~BuildCommands() { disarm_bundler_signing(); }

  // The `error` of an envelope that must report a failure.
  std::string refused(std::string_view name, Json args = Json::object()) {
    auto e = ok_json(name, std::move(args));
    EXPECT_EQ(e["success"], false) << e.dump();
    EXPECT_TRUE(e["data"].is_null()) << e.dump();
    return e["error"].is_string() ? e["error"].get<std::string>() : "";
  }
};

// A project folder, the current directory while the fixture lives.
class Project {
 public:
  Project() { fs::create_directories(dir.path()); }
  fs::path root() const { return dir.path(); }
  fs::path write(const std::string& relative, const std::string& content) const {
    return dir.write(relative, content);
  }
  std::string read(const std::string& relative) const { return test::read_file(dir.path() / relative); }
  bool exists(const std::string& relative) const { return fs::exists(fs::symlink_status(dir.path() / relative)); }

  test::ScopedDataDirs data;
  test::TempDir dir{"halvo-build"};

 private:
  git::testing::ScopedCwd cwd{dir.path()};
};

// A system the post-build run supports, with the search path and program
// forms of this machine, so that fake tools on PATH stand in for the real ones.
inline Platform supported_platform(std::vector<std::string> tool_folders = {}) {
  return Platform{.os = "windows",
                  .arch = "x86_64",
                  .postbuild_supported = true,
                  .path_list_separator = ':',
                  .cmd_forms = true,
                  .tool_folders = std::move(tool_folders)};
}

// An executable shell script.
inline void write_script(const fs::path& file, const std::string& body) {
  fs::create_directories(file.parent_path());
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(("#!/bin/sh\n" + body).c_str(), f);
  std::fclose(f);
  ::chmod(file.c_str(), 0755);
}

}  // namespace halvo::build::testing
