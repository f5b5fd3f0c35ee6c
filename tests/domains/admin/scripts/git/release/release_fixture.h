#pragma once
// The release commands through the dispatcher, run from the back-end folder
// "src-vessa" of a temporary project (the version files lie one level up).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domains/admin/scripts/git/git_sandbox.h"
#include "domains/admin/scripts/git/release/commands/register.h"
#include "platform/shell/dispatcher.h"
#include "support/temp.h"

namespace halvo::release::testing {

namespace fs = std::filesystem;
using nlohmann::json;

class ReleaseCommands {
 public:
  ReleaseCommands() : dispatcher(app) { register_release_commands(dispatcher); }

  Result<std::string> invoke(std::string_view name, json args = json::object()) {
    return dispatcher.invoke(name, shell::Payload::json(std::move(args)));
  }
  // The answer text of a call that must not fail.
  std::string ok(std::string_view name, json args = json::object()) {
    auto r = invoke(name, std::move(args));
    EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
    return r ? *r : "";
  }
  json envelope(std::string_view name, json args = json::object()) { return json::parse(ok(name, std::move(args))); }
  std::string error(std::string_view name, json args = json::object()) {
    auto r = invoke(name, std::move(args));
    EXPECT_FALSE(r) << name << " answered " << (r ? *r : "");
    return r ? "" : r.error();
  }

  shell::App app;
  shell::Dispatcher dispatcher;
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

}  // namespace halvo::release::testing
