#pragma once
// The modularity commands through the dispatcher, and a temporary project
// (package.json and src-vessa in its root) that is the working directory
// while the fixture lives.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domains/admin/scripts/git/git_sandbox.h"
#include "domains/admin/scripts/modularity/commands.h"
#include "domains/admin/scripts/modularity/models/config.h"
#include "platform/shell/dispatcher.h"
#include "support/json/json.h"
#include "testkit/temp.h"

namespace halvo::modularity::testing {

namespace fs = std::filesystem;
using nlohmann::json;

class Commands {
 public:
  Commands() : dispatcher(app) { register_modularity_commands(dispatcher); }

  Result<std::string> invoke(std::string_view name, json args = json::object()) {
    return dispatcher.invoke(name, shell::Payload::json(std::move(args)));
  }
  // The envelope of a call the shell accepts.
  json envelope(std::string_view name, json args = json::object()) {
    auto r = invoke(name, std::move(args));
    EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
    return r ? json::parse(*r) : json();
  }
  // The shell's refusal of a call.
  std::string refusal(std::string_view name, json args) {
    auto r = invoke(name, std::move(args));
    EXPECT_FALSE(r) << name << " answered " << (r ? *r : "");
    return r ? "" : r.error();
  }

  shell::App app;
  shell::Dispatcher dispatcher;
};

inline json default_config_json() { return json::parse(halvo::json::to_text(default_modularity_config())); }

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
  std::optional<git::testing::ScopedCwd> cwd;
};

}  // namespace halvo::modularity::testing
