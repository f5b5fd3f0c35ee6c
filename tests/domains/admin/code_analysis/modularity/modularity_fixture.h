#pragma once
// The modularity commands through the dispatcher, and a temporary project
// (package.json and src-vessa in its root) that is the working directory
// while the fixture lives.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testkit/scoped_cwd.h"
#include "domains/admin/code_analysis/modularity/register.h"
#include "domains/admin/code_analysis/modularity/models/config.h"
#include "support/json/json.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/temp.h"

namespace halvo::modularity::testing {

namespace fs = std::filesystem;
using Json = json::Value;

class Commands {
 public:
  test::CommandHarness commands{halvo::test::process_outside(), {register_modularity_commands}};
};

inline Json default_config_json() { return Json::parse(halvo::json::to_text(default_modularity_config())); }

class Project {
 public:
  explicit Project(const std::string& cwd_below = "") {
    dir.write("package.json", "{}");
    fs::create_directories(dir.path() / "src-vessa");
    cwd.emplace(dir.path() / cwd_below);
  }
  fs::path root() const { return dir.path(); }
  std::string path(const std::string& relative) const { return (dir.path() / relative).string(); }
  std::string write(const std::string& relative, const std::string& content) const {
    return dir.write(relative, content).string();
  }

  test::TempDir dir{"halvo-modularity"};

 private:
  std::optional<test::ScopedCwd> cwd;
};

}  // namespace halvo::modularity::testing
