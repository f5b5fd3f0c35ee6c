// The package commands with the real npm, pnpm and yarn answer the same under
// a home folder whose settings make the tools talk to a person (colour always,
// npm's verbose log, FORCE_COLOR=1) or print another form (JSON, parseable
// lines, pnpm's ndjson reporter) as under an empty one.
#include <gtest/gtest.h>

#include "deps_fixture.h"
#include "domains/admin/dependencies_update/register.h"
#include "platform/env/env.h"
#include "support/json/value.h"
#include "support/regex.h"
#include "testkit/command_harness.h"

namespace halvo::dependencies_update {
namespace {

using Json = json::Value;
namespace fs = std::filesystem;

class PackageToolsUnderUserSettings : public testing::DepsProject {
 protected:
  PackageToolsUnderUserSettings() : DepsProject(testing::node_tools_bin().string() + ":/usr/bin:/bin") {}
  void SetUp() override {
    if (!process::find_program("npm")) GTEST_SKIP() << "npm is not installed";
    if (!fs::exists(testing::node_tools_bin() / "pnpm") || !fs::exists(testing::node_tools_bin() / "yarn"))
      GTEST_SKIP() << "pnpm and yarn are not installed (scripts/install-deps)";
    fs::create_directories(plain_home / ".config");
    dir.write("homes/user/.npmrc", "color=always\nloglevel=verbose\n");
    dir.write("homes/user/.config/pnpm/rc", "color=always\nloglevel=debug\n");
    dir.write("homes/user/.yarnrc", "--*.verbose true\n");
  }

  struct Ask {
    std::string package_json;
    std::string name;
    Json args;
  };

  // Each answer with `home` as the home folder (and FORCE_COLOR=1 for the
  // user's), the times of the run and the name of npm's log file left out.
  std::vector<std::string> answers_under(const fs::path& home, const std::vector<Ask>& asks) {
    env::ScopedOverride home_var{"HOME", home.string()};
    env::ScopedOverride xdg{"XDG_CONFIG_HOME", (home / ".config").string()};
    env::ScopedOverride force{"FORCE_COLOR", home == user_home ? std::optional<std::string>("1") : std::nullopt};
    env::ScopedOverride yarn_cache{"YARN_CACHE_FOLDER", (dir.path() / "yarn-cache").string()};
    std::vector<std::string> out;
    for (const auto& ask : asks) {
      // Each ask starts from the same project: only its manifest.
      for (const auto& entry : fs::directory_iterator(work())) fs::remove_all(entry.path());
      write("package.json", ask.package_json);
      auto r = commands.invoke(ask.name, ask.args);
      out.push_back(r ? without_times(*r) : "error: " + r.error().text());
    }
    return out;
  }
  static std::string without_times(const std::string& answer) {
    auto v = Json::parse(answer);
    if (v["data"].is_object()) {
      if (v["data"].contains("summary")) v["data"]["summary"]["update_time"] = 0;
      if (v["data"].contains("audit_time")) v["data"]["audit_time"] = 0;
    }
    static const auto log_file = regex::Regex::must(R"(\d{4}-\d\d-\d\dT\d\d_\d\d_\d\d_\d+Z-debug-\d+\.log)");
    return log_file.replace_all(v.dump(), "LOG");
  }

  static Json manager(const char* name) { return Json{{"NodeJs", {{"manager", name}}}}; }
  static Json change(const char* m) {
    return Json{{"name", "left-pad"}, {"manager", manager(m)}, {"category", "Dependencies"}};
  }

  fs::path plain_home = dir.path() / "homes/plain";
  fs::path user_home = dir.path() / "homes/user";
  test::CommandHarness commands{register_dependency_commands};
};

TEST_F(PackageToolsUnderUserSettings, AnswersAreThoseOfAPlainHome) {
  const std::string project = R"({"name":"fx","version":"1.0.0","license":"MIT"})";
  const std::string broken = R"({"name":"fx",)";
  const std::vector<Ask> asks = {
      {project, "install_package", change("Npm")},
      {project, "install_package", change("Yarn")},
      {project, "install_package", change("Pnpm")},
      {project, "delete_package", change("Npm")},
      {broken, "delete_package", change("Npm")},
      {broken, "delete_package", change("Yarn")},
      {project, "audit_dependencies", {{"manager", manager("Npm")}}},
  };
  const auto plain = answers_under(plain_home, asks);
  const auto configured = answers_under(user_home, asks);
  for (std::size_t i = 0; i < asks.size(); ++i)
    EXPECT_EQ(configured[i], plain[i]) << asks[i].name << " " << asks[i].args.dump();

  // What the plain home answers is the tools' own short message.
  const auto npm_install = Json::parse(plain[0]);
  ASSERT_EQ(npm_install["data"]["errors"].size(), 1u) << plain[0];
  const auto npm_error = npm_install["data"]["errors"][0].get<std::string>();
  EXPECT_TRUE(npm_error.starts_with("npm error code E404\n")) << npm_error;
  EXPECT_LT(npm_error.size(), 1000u) << npm_error;
  EXPECT_NE(Json::parse(plain[4])["data"]["errors"][0].get<std::string>().find("EJSONPARSE"), std::string::npos)
      << plain[4];
  EXPECT_TRUE(Json::parse(plain[6])["error"].get<std::string>().starts_with(
      "All audit commands failed. Last error: Command failed: npm error code E404\n"))
      << plain[6];
}

TEST_F(PackageToolsUnderUserSettings, OutputFormsOfTheHomeAreNotTaken) {
  const fs::path forms_home = dir.path() / "homes/forms";
  dir.write("homes/forms/.npmrc", "json=true\nparseable=true\nlong=true\n");
  dir.write("homes/forms/.config/pnpm/rc", "reporter=ndjson\n");
  // yarn 1 takes this line for a --json on every command line.
  dir.write("homes/forms/.yarnrc", "--json true\n");
  const std::string project = R"({"name":"fx","version":"1.0.0","license":"MIT"})";
  const std::string with_one = R"({"name":"fx","version":"1.0.0","license":"MIT","dependencies":{"is-odd":"3.0.1"}})";
  const std::vector<Ask> asks = {
      {project, "delete_package", change("Pnpm")},   // a package the project lacks
      {with_one, "delete_package", change("Pnpm")},
      {project, "install_package", change("Pnpm")},
      {project, "install_package", change("Npm")},
      {project, "install_package", change("Yarn")},
      {R"({"name":"fx",)", "delete_package", change("Npm")},
      {project, "audit_dependencies", {{"manager", manager("Npm")}}},
      {project, "delete_package", change("Yarn")},  // no lockfile: yarn refuses
  };
  const auto plain = answers_under(plain_home, asks);
  const auto configured = answers_under(forms_home, asks);
  for (std::size_t i = 0; i < asks.size(); ++i)
    EXPECT_EQ(configured[i], plain[i]) << asks[i].name << " " << asks[i].args.dump();

  // pnpm's refusal as the plain text it prints without a terminal.
  const auto refused = Json::parse(configured[0]);
  ASSERT_EQ(refused["data"]["errors"].size(), 1u) << configured[0];
  EXPECT_NE(refused["data"]["errors"][0].get<std::string>().find(
                "ERR_PNPM_CANNOT_REMOVE_MISSING_DEPS\u2009 Cannot remove 'left-pad': project has no dependencies"),
            std::string::npos)
      << configured[0];
  // yarn's refusal as its plain text, not a JSON message.
  const auto yarn_refused = Json::parse(configured[7]);
  ASSERT_EQ(yarn_refused["data"]["errors"].size(), 1u) << configured[7];
  EXPECT_TRUE(yarn_refused["data"]["errors"][0].get<std::string>().starts_with(
      "error No lockfile in this directory. Run `yarn install` to generate one.\n"))
      << configured[7];
}

}  // namespace
}  // namespace halvo::dependencies_update
