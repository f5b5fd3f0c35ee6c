// The dependency commands through the dispatcher, with stand-in package
// managers on PATH that log how they were run, and the real pnpm and yarn
// where the test is about them.
#include <gtest/gtest.h>

#include "deps_fixture.h"
#include "domains/admin/dependencies_update/register.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/event_recorder.h"
#include "testkit/outside.h"

namespace halvo::dependencies_update {
namespace {

using Json = json::Value;
namespace fs = std::filesystem;

class DependencyCommands : public testing::DepsProject {
 protected:
  explicit DependencyCommands(std::string path_tail = "") : DepsProject(std::move(path_tail)) {}
  // The envelope's error of a refused piece of work.
  std::string refused(std::string_view name, Json args) {
    // ok_json is right here because a refusal is still an answered command: the envelope comes
    // back with success false, data null and the reason in error. Malformed arguments take another
    // road and are read with commands.error. An error that is not a string becomes "", so the
    // caller's comparison fails with a readable message.
    auto answer = commands.ok_json(name, std::move(args));
    EXPECT_EQ(answer["success"], false) << answer.dump();
    EXPECT_TRUE(answer["data"].is_null());
    return answer["error"].is_string() ? answer["error"].get<std::string>() : "";
  }
  static Json npm() { return {{"NodeJs", {{"manager", "Npm"}}}}; }

  // As a member of the derived class this is built after the fixture's folders, PATH, HOME and
  // working folder are in place and destroyed before they are restored, so commands run inside the
  // temporary project for the whole life of the harness.
  test::CommandHarness commands{halvo::test::process_outside(), {register_dependency_commands}};
};

TEST_F(DependencyCommands, NoManagersOnPath) {
  // Compared as text, so the order of the fields and the explicit nulls are part of what is
  // checked. With nothing on PATH the list is not empty: npm and Rust appear as unavailable, while
  // pnpm and yarn are left out.
  EXPECT_EQ(commands.ok("get_package_managers"),
            R"({"success":true,"data":[{"manager":{"NodeJs":{"manager":"Npm"}},"is_available":false,"version":null,)"
            R"("config_file":null,"lock_file":null},{"manager":"Rust","is_available":false,"version":null,)"
            R"("config_file":null,"lock_file":null}],"error":null})");
  // A missing manager is a successful answer of false. A manager that cannot be decoded, as in the
  // next check, fails the command itself and names the argument and the accepted variants.
  EXPECT_EQ(commands.ok("check_package_manager", {{"manager", npm()}}),
            R"({"success":true,"data":false,"error":null})");
  EXPECT_EQ(commands.error("check_package_manager", {{"manager", "npm"}}),
            "invalid args `manager` for command `check_package_manager`: unknown variant `npm`, expected `NodeJs` or "
            "`Rust`");
  EXPECT_EQ(refused("install_package", {{"name", "lodash"}, {"manager", npm()}, {"category", "Dependencies"}}),
            "Package manager not available");
  EXPECT_EQ(commands.ok_json("get_dependencies_config")["data"]["max_concurrent_updates"], 5);
  // With cargo absent this gives an empty list and no error, unlike install_package above, which
  // refuses the work.
  EXPECT_EQ(commands.ok("get_outdated_packages", {{"manager", "Rust"}}), R"({"success":true,"data":[],"error":null})");
}

TEST_F(DependencyCommands, DetectionReportsVersionAndFilesOfEachManager) {
  fake("npx", "exit 1");
  // The blanks around the number are deliberate: the expected version is "10.1.0", so the output
  // has to be trimmed.
  fake("npm", R"(echo " 10.1.0 ")");
  fake("yarn", "echo 1.22.22");
  fake("cargo", "exit 3");
  write("package.json", "{}");
  // An empty file will do, since the result reports only the file's name. It counts for yarn
  // alone: npm's lock_file stays null although both share package.json.
  write("yarn.lock", "");
  auto list = commands.ok_json("get_package_managers")["data"];
  // The keys stand in alphabetical order here because the answer was parsed and dumped again. The
  // raw text compared in NoManagersOnPath keeps the order in which the command wrote them.
  EXPECT_EQ(list.dump(), R"([{"config_file":"package.json","is_available":true,"lock_file":null,)"
                         R"("manager":{"NodeJs":{"manager":"Npm"}},"version":"10.1.0"},{"config_file":"package.json",)"
                         R"("is_available":true,"lock_file":"yarn.lock","manager":{"NodeJs":{"manager":"Yarn"}},)"
                         R"("version":"1.22.22"}])");
  // npx is asked about pnpm without leave to download it.
  EXPECT_EQ(calls()[0], "npx|" + cwd_text() + "|--no -- pnpm --version") << calls()[0];
}

// The room starts its children through the runner it was built with and finds pnpm's own
// install place and its probe limit through its settings.
TEST_F(DependencyCommands, ProbesGoThroughTheRoomsRunnerAndSettings) {
  const auto pnpm_home = dir.path() / "pnpm-home";
  fs::create_directories(pnpm_home);
  // The file stays empty and is not executable, because the fake runner below answers for this
  // path and nothing is really started.
  std::ofstream(pnpm_home / "pnpm") << "";
  // Only pnpm's full path under PNPM_HOME and cargo succeed. The bare name pnpm, npx, npm and yarn
  // all exit with 1, which pushes the search for pnpm through its earlier places to the last one.
  process::FakeRunner runner([&](const process::Command& c) -> Result<process::Outcome> {
    if (c.program == (pnpm_home / "pnpm").string()) return process::exited(0, "9.1.0\n");
    if (c.program == "cargo") return process::exited(0, "cargo 1.80.0\n");
    return process::exited(1);
  });
  const test::FixedSettings settings{{"PNPM_HOME", pnpm_home.string()}, {"HALVO_TOOL_PROBE_TIMEOUT_SECS", "7"}};
  // The harness of the fixture is tied to the real process, so this test builds a second one
  // around the fake runner and fixed settings. Both are declared before it and so outlive it.
  test::CommandHarness room{[&](shell::Dispatcher& d) {
    register_dependency_commands(d, outside.with_runner(runner).with_settings(settings));
  }};
  auto list = room.ok_json("get_package_managers")["data"];
  ASSERT_EQ(list.size(), 2u) << list;
  EXPECT_EQ(list[0]["manager"], (Json{{"NodeJs", {{"manager", "Pnpm"}}}}));
  EXPECT_EQ(list[0]["version"], "9.1.0");
  EXPECT_EQ(list[1]["manager"], "Rust");
  // The version is cargo's whole trimmed output line, program name included, not just the number.
  EXPECT_EQ(list[1]["version"], "cargo 1.80.0");
  std::vector<std::string> programs;
  for (const auto& c : runner.calls()) {
    programs.push_back(c.program);
    // The setting is in seconds and the runner's limit in milliseconds, so "7" must arrive as
    // 7000, and on every probe, not only on the one for pnpm.
    EXPECT_EQ(c.timeout, std::optional(std::chrono::milliseconds(7000))) << c.program;
  }
  // The order is part of the check: pnpm is tried by name, through npx and in its own folder
  // before npm, yarn and cargo get one probe each.
  EXPECT_EQ(programs, (std::vector<std::string>{"pnpm", "npx", (pnpm_home / "pnpm").string(), "npm", "yarn",
                                                "cargo"}));
}

// The real npm and npx with an npm registry that records what reaches it: the version probes
// ask it nothing (npx looks for an installed pnpm only), and with a registry that refuses
// connections they answer at once instead of retrying for a minute.
class OfflineRegistry : public testing::DepsProject {
 protected:
  OfflineRegistry() : DepsProject("/usr/bin:/bin") {}
  void SetUp() override {
    if (!process::find_program("npx", "/usr/bin:/bin")) GTEST_SKIP() << "npm is not installed";
  }
  static Json npm() { return {{"NodeJs", {{"manager", "Npm"}}}}; }
  test::CommandHarness commands{halvo::test::process_outside(), {register_dependency_commands}};
};

TEST_F(OfflineRegistry, VersionProbesNeverAskTheRegistry) {
  write("package.json", "{}");
  // A fresh server hides the fixture's registry member, and the scoped variable below points npm
  // at it. The variable is restored before the server goes away, since locals are destroyed in
  // reverse order.
  test::HttpServer registry;
  test::ScopedEnv to{"npm_config_registry", registry.base_url() + "/"};
  auto list = commands.ok_json("get_package_managers")["data"];
  // Only a lower limit, because the machine may also have yarn or cargo in the system folders. npm
  // has to come first, which it can only do if pnpm was not found.
  ASSERT_GE(list.size(), 1u) << list;
  EXPECT_EQ(list[0]["manager"], npm()) << "pnpm is not installed here, npx must not fetch it";
  EXPECT_EQ(commands.ok_json("check_package_manager", {{"manager", {{"NodeJs", {{"manager", "Pnpm"}}}}}})["data"],
            false);
  // The streamed text is evaluated only when the check fails, that is when at least one request
  // exists, so at(0) has an element to read.
  EXPECT_TRUE(registry.requests().empty()) << registry.requests().size() << " requests, the first for "
                                           << registry.requests().at(0).path;

  // Laid over the earlier setting of the same variable for the rest of the test. When the scope
  // ends the inner one is undone first, then the outer one.
  test::ScopedEnv refused{"npm_config_registry", test::HttpServer::refused_base_url() + "/"};
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(commands.ok_json("check_package_manager", {{"manager", {{"NodeJs", {{"manager", "Pnpm"}}}}}})["data"],
            false);
  // npm retries a refused registry for over a minute; asked nothing, npx says no in seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST_F(DependencyCommands, DryRunSendsTwoEventsAndChangesNothing) {
  fake("npm", "echo 10.1.0");
  test::EventRecorder events("update-progress");
  auto answer = commands.ok_json("update_dependencies", {{"request",
                                                          {{"packages", {"a", "b", "c"}},
                                                           {"package_manager", npm()},
                                                           {"operation", "Delete"},
                                                           {"dry_run", true},
                                                           {"force", true}}}});
  EXPECT_EQ(answer["success"], true);
  auto r = answer["data"];
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["warnings"], Json::array({"Dry run mode - no actual updates performed"}));
  EXPECT_EQ(r["updated_packages"], Json::array());
  EXPECT_EQ(r["summary"]["total_packages"], 3);
  // The summary counts all 3 requested packages as updated while the updated_packages list above
  // stays empty, so the two must not be expected to agree in a dry run.
  EXPECT_EQ(r["summary"]["updated_packages"], 3);
  auto seen = events.wait_for(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(Json::parse(seen[0])["status"], "Started");
  EXPECT_EQ(Json::parse(seen[0])["message"], "Starting update of 3 packages");
  EXPECT_EQ(Json::parse(seen[1])["status"], "Completed");
  EXPECT_EQ(Json::parse(seen[1])["message"], "Update completed: 3 updated, 0 failed");
  EXPECT_EQ(calls(), (std::vector<std::string>{"npm|" + cwd_text() + "|--version"}));  // the manager probe only
}

// The cases follow the order of the checks: names first, then the manager, then the manifest, then
// whether a package is declared. Each request gets past the checks before it and stops at the
// next, so moving a check changes which message comes back.
TEST_F(DependencyCommands, UpdateRequestsAreChecked) {
  fake("npm", "echo 10.1.0");
  auto request = [](Json packages, Json manager = npm()) {
    return Json{{"request",
                 {{"packages", packages}, {"package_manager", manager}, {"operation", "Update"}, {"dry_run", false},
                  {"force", false}}}};
  };
  EXPECT_EQ(refused("update_dependencies", request(Json::array())),
            "Request validation failed: No packages specified for update");
  // One bad name refuses the whole list, even beside a good one. A name with a leading dash would
  // reach the manager as an option instead of a package.
  EXPECT_EQ(refused("update_dependencies", request({"ok", "-rf"})),
            "Request validation failed: Package name contains invalid characters");
  EXPECT_EQ(refused("update_dependencies", request({"serde"}, "Rust")), "Package manager not available");
  EXPECT_EQ(refused("update_dependencies", request({"lodash"})),
            "package.json not found in current directory or parent directories");
  write("package.json", R"({"dependencies":{"react":"^18.0.0"}})");
  // The manifest now exists but declares only react, so nothing is left to update and the request
  // is refused. When at least one other name is declared, an unknown name does not refuse the
  // request.
  EXPECT_EQ(refused("update_dependencies", request({"lodash"})), "No valid packages to update");
  EXPECT_EQ(commands.error("update_dependencies", {{"request", {{"packages", {"x"}}}}}),
            "invalid args `request` for command `update_dependencies`: missing field `package_manager`");
}

TEST_F(DependencyCommands, NodeUpdateMovesOnlyDeclaredPackagesInTheManifestFolder) {
  fake("npm", "echo 10.1.0");
  fs::create_directories(work() / "sub");
  test::ScopedCwd below(work() / "sub");  // the manifest is ../package.json
  write("package.json", R"({"dependencies":{"react":"^18.0.0","lodash":"4.17.0"}})");
  test::EventRecorder events("update-progress");
  auto r = commands.ok_json("update_dependencies", {{"request",
                                                     {{"packages", {"lodash", "left-pad", "react"}},
                                                      {"package_manager", npm()},
                                                      {"operation", "Update"},
                                                      {"dry_run", false},
                                                      {"force", false}}}})["data"];
  EXPECT_EQ(r["success"], true);
  ASSERT_EQ(r["updated_packages"].size(), 2u);
  EXPECT_EQ(r["updated_packages"][0]["name"], "lodash");
  EXPECT_EQ(r["updated_packages"][1]["name"], "react");
  auto log = calls();
  ASSERT_FALSE(log.empty());
  // The folder logged is work, not the sub folder the test stands in, so npm runs beside the
  // manifest. left-pad is not declared and drops out, and the rest keep the order of the request,
  // lodash before react, not that of the manifest. Only the last call is compared, as probes come
  // before it.
  EXPECT_EQ(log.back(), "npm|" + cwd_text() + "|install lodash@latest react@latest");
  EXPECT_EQ(events.wait_for(2).size(), 2u);  // one command for all: no package events
}

TEST_F(DependencyCommands, NodeUpdateOneByOneWhenTheBulkTryFails) {
  fake("npm", R"(case "$*" in --version) echo 10.1.0;; "install a@latest b@latest") exit 1;; "install b@latest") exit 1;; esac)");
  write("package.json", R"({"dependencies":{"a":"1.0.0","b":"1.0.0","c":"1.0.0"}})");
  // Against the declared 1.0.0, a and b have a newer version to move to and c does not. This
  // matters only in the one-by-one round, since the bulk command names c as well.
  registry.on("GET", "/a/latest", 200, R"({"version":"2.0.0"})");
  registry.on("GET", "/b/latest", 200, R"({"version":"2.0.0"})");
  registry.on("GET", "/c/latest", 200, R"({"version":"1.0.0"})");
  // npm for the registry address is the stand-in: take the real one's configuration by hand.
  fake("npm", R"(case "$*" in --version) echo 10.1.0;; "config get registry") echo )" + registry.base_url() +
                  R"(;; "install a@latest b@latest c@latest") exit 1;; "install b@latest") exit 1;; esac)");
  test::EventRecorder events("update-progress");
  auto r = commands.ok_json("update_dependencies", {{"request",
                                                     {{"packages", {"a", "b", "c", "zz"}},
                                                      {"package_manager", npm()},
                                                      {"operation", "Update"},
                                                      {"dry_run", false},
                                                      {"force", false}}}})["data"];
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["updated_packages"].size(), 1u);
  EXPECT_EQ(r["failed_packages"], Json::array({"b", "zz"}));
  EXPECT_EQ(r["errors"], Json::array({"Failed to update b", "Package zz not found"}));
  EXPECT_EQ(r["warnings"], Json::array({"Package c is not outdated, skipped"}));
  // Six events: one start, one for each of the 4 requested packages, skipped and unknown ones
  // included, and one completion. Index 4 is thus the fourth package.
  auto seen = events.wait_for(6);
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(Json::parse(seen[4])["message"], "Updating package 4/4: zz");
  EXPECT_EQ(Json::parse(seen[5])["message"], "Update completed: 1 updated, 2 failed");
}

TEST_F(DependencyCommands, PnpmUpdateIsFollowedByAnInstall) {
  fake("pnpm", R"(case "$1" in --version) echo 9.15.9;; add) exit 0;; install) echo "no store" >&2; exit 1;; esac)");
  write("package.json", R"({"dependencies":{"react":"^18.0.0"}})");
  auto r = commands.ok_json("update_dependencies", {{"request",
                                                     {{"packages", {"react"}},
                                                      {"package_manager", {{"NodeJs", {{"manager", "Pnpm"}}}}},
                                                      {"operation", "Update"},
                                                      {"dry_run", false},
                                                      {"force", false}}}})["data"];
  // Adding the package decides success. The install that follows can fail without undoing it and
  // leaves only a warning.
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["updated_packages"].size(), 1u);
  // pnpm install failed, npx is not there and pnpm has no install folder of its own.
  EXPECT_EQ(r["warnings"], Json::array({"pnpm install warning: Could not find or execute pnpm install"}));
  const auto at = "pnpm|" + cwd_text() + "|";
  EXPECT_EQ(calls(), (std::vector<std::string>{at + "--version", at + "add react@latest", at + "install"}));

  // pnpm's own install folder is the last place tried.
  fs::create_directories(dir.path() / "pnpm-home");
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before it is made executable and started. It logs nothing, so it would not show up in calls().
  std::ofstream(dir.path() / "pnpm-home" / "pnpm") << "#!/bin/sh\nexit 0\n";
  fs::permissions(dir.path() / "pnpm-home" / "pnpm", fs::perms::owner_all);
  // The fixture removes PNPM_HOME, and the harness already exists at this point, so the command
  // has to look the variable up when it runs for this change to have an effect.
  test::ScopedEnv home{"PNPM_HOME", (dir.path() / "pnpm-home").string()};
  r = commands.ok_json("update_dependencies", {{"request",
                                                {{"packages", {"react"}},
                                                 {"package_manager", {{"NodeJs", {{"manager", "Pnpm"}}}}},
                                                 {"operation", "Update"},
                                                 {"dry_run", false},
                                                 {"force", false}}}})["data"];
  // The pnpm on PATH still fails its install and npx is still absent, so an empty list shows that
  // the copy in PNPM_HOME was reached and succeeded.
  EXPECT_EQ(r["warnings"], Json::array());
}

TEST_F(DependencyCommands, RustUpdatePinsRunsCargoAndReportsFailures) {
  write("Cargo.toml", "[package]\nname = \"fx\"\n[dependencies]\nsqlx = { version = \"0.7.3\", features = [\"x\"] }\n"
                      "serde = \"1.0.1\"\nanyhow = \"1.0.1\"\nrand = \"0.8.5\"\n");
  // One package for each outcome: serde and anyhow are reported outdated, but anyhow's update
  // exits with 101; rand is not reported and is skipped; nope is not in the manifest. Commands
  // without a pattern, such as "update -p serde" and the plain "update", exit with 0.
  fake("cargo", R"(case "$*" in
--version) echo "cargo 1.80.0";;
"outdated --format json") echo '{"dependencies":[{"name":"serde","latest":"1.0.9"},{"name":"anyhow","latest":"1.0.9"}]}';;
"update -p anyhow") echo "locked" >&2; exit 101;;
esac)");
  auto r = commands.ok_json("update_dependencies", {{"request",
                                                     {{"packages", {"sqlx", "serde", "anyhow", "rand", "nope"}},
                                                      {"package_manager", "Rust"},
                                                      {"operation", "Update"},
                                                      {"dry_run", false},
                                                      {"force", false}}}})["data"];
  EXPECT_EQ(r["success"], false);
  ASSERT_EQ(r["updated_packages"].size(), 2u);
  EXPECT_EQ(r["updated_packages"][0]["name"], "sqlx");
  EXPECT_EQ(r["failed_packages"], Json::array({"anyhow", "nope"}));
  // The manager's standard error is taken over as it is, with its trailing newline, behind the
  // package name.
  EXPECT_EQ(r["errors"], Json::array({"anyhow: Failed to update anyhow: locked\n", "Package nope not found"}));
  EXPECT_EQ(r["warnings"], Json::array({"Package rand is not outdated, skipped"}));
  // Only sqlx changes, from 0.7.3 to 0.8.1, with its features and the rest of the file intact.
  // serde counts as updated too, but through cargo update, which moves the lock file and leaves
  // the requirement at 1.0.1.
  EXPECT_EQ(test::read_file(work() / "Cargo.toml"),
            "[package]\nname = \"fx\"\n[dependencies]\nsqlx = { version = \"0.8.1\", features = [\"x\"] }\n"
            "serde = \"1.0.1\"\nanyhow = \"1.0.1\"\nrand = \"0.8.5\"\n");
  const auto at = "cargo|" + cwd_text() + "|";
  // sqlx has no "update -p" of its own. The plain update at the end runs even though anyhow failed
  // before it.
  EXPECT_EQ(calls(), (std::vector<std::string>{at + "--version", at + "outdated --format json", at + "update -p serde",
                                               at + "update -p anyhow", at + "update"}));
}

TEST_F(DependencyCommands, InstallAndRemoveRunTheManagersOwnCommand) {
  fake("npm", R"(case "$1" in --version) echo 10.1.0;; install) exit 0;; uninstall) exit 1;; esac)");
  fake("cargo", "echo cargo 1.80.0");
  write("package.json", "{}");
  write("Cargo.toml", "[package]\nname = \"fx\"\n");
  auto installed =
      commands.ok_json("install_package",
                       {{"name", "react"}, {"version", "18.2.0"}, {"manager", npm()}, {"category", "DevDependencies"}});
  EXPECT_EQ(installed["data"]["success"], true);
  EXPECT_EQ(installed["data"]["summary"]["updated_packages"], 1);
  // For an install the summary reports 1 updated package while the list stays empty.
  EXPECT_EQ(installed["data"]["updated_packages"], Json::array());
  auto removed = commands.ok_json("delete_package", {{"name", "react"}, {"manager", npm()}, {"category", "Workspace"}});
  // Two levels of success: the envelope's is true because the command did its work, the one inside
  // data is false because npm exited with 1.
  EXPECT_EQ(removed["success"], true);
  EXPECT_EQ(removed["data"]["success"], false);
  EXPECT_EQ(removed["data"]["failed_packages"], Json::array({"react"}));
  EXPECT_EQ(removed["data"]["errors"], Json::array({"exit code 1"}));  // it wrote nothing
  // A null version means none was given, so cargo gets "serde" with no "@" part. The answers of
  // this call and the next are not looked at; the log below checks what they ran.
  commands.ok_json("install_package",
                   {{"name", "serde"}, {"version", nullptr}, {"manager", "Rust"}, {"category", "DevDependencies"}});
  commands.ok_json("delete_package", {{"name", "serde"}, {"manager", "Rust"}, {"category", "Dependencies"}});
  EXPECT_EQ(refused("install_package", {{"name", "serde"}, {"manager", "Rust"}, {"category", "PeerDependencies"}}),
            "Peer dependencies are not supported by cargo");
  const auto at = cwd_text() + "|";
  auto log = calls();
  // Version probes are taken out so that the comparison covers only the commands that change
  // something, whatever the number of availability checks. The refused peer dependency must leave
  // no line here.
  std::erase_if(log, [](const std::string& l) { return l.ends_with("--version"); });
  EXPECT_EQ(log, (std::vector<std::string>{"npm|" + at + "install --save-dev react@18.2.0", "npm|" + at + "uninstall react",
                                           "cargo|" + at + "add --dev serde", "cargo|" + at + "remove serde"}));
}

TEST_F(DependencyCommands, HostileNamesAndVersionsRunNothing) {
  fake("npm", "echo 10.1.0");
  write("package.json", "{}");
  EXPECT_EQ(refused("install_package", {{"name", "a&touch pwn"}, {"manager", npm()}, {"category", "Dependencies"}}),
            "Package name contains invalid characters");
  EXPECT_EQ(refused("delete_package", {{"name", "--global"}, {"manager", npm()}, {"category", "Dependencies"}}),
            "Package name contains invalid characters");
  EXPECT_EQ(refused("install_package", {{"name", "lodash"}, {"version", "^4 || >5"}, {"manager", npm()},
                                        {"category", "Dependencies"}}),
            "Version contains invalid characters");
  // An empty version is an error, unlike a null or absent one, which means no particular version.
  EXPECT_EQ(refused("install_package", {{"name", "lodash"}, {"version", ""}, {"manager", npm()},
                                        {"category", "Dependencies"}}),
            "Version cannot be empty");
  EXPECT_FALSE(fs::exists(work() / "pwn"));
  // Not even a version probe was logged, so names and versions are checked before the manager is
  // asked whether it is there.
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(commands.invoke("install_package", {{"name", "x"}, {"manager", npm()}, {"category", "Deps"}}));
  Json deep = Json::array();
  // Wraps the empty array 200 times, giving 201 levels. A request nested that deep has to come
  // back as a failed call instead of exhausting the stack.
  for (int i = 0; i < 200; ++i) deep = Json::array({deep});
  EXPECT_FALSE(commands.invoke("update_dependencies", {{"request", deep}}));
}

class RealNodeManagers : public DependencyCommands {
 protected:
  // The folder with the real pnpm and yarn comes before the system folders, which supply what
  // those tools need to run. Both tools are required, so if either is missing every test of this
  // class is skipped.
  RealNodeManagers() : DependencyCommands(testing::node_tools_bin().string() + ":/usr/bin:/bin") {}
  void SetUp() override {
    if (!fs::exists(testing::node_tools_bin() / "pnpm") || !fs::exists(testing::node_tools_bin() / "yarn"))
      GTEST_SKIP() << "pnpm and yarn are not installed (scripts/install-deps)";
  }
};

TEST_F(RealNodeManagers, DetectedWithTheirVersions) {
  write("package.json", "{}");
  write("pnpm-lock.yaml", "");
  auto list = commands.ok_json("get_package_managers")["data"];
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0]["manager"], Json({{"NodeJs", {{"manager", "Pnpm"}}}}));
  // The exact versions tie this test to the tools that were installed for it: a change there needs
  // the same change here and for yarn below.
  EXPECT_EQ(list[0]["version"], "9.15.9");
  EXPECT_EQ(list[0]["lock_file"], "pnpm-lock.yaml");
  EXPECT_EQ(list[1]["manager"], npm());
  EXPECT_EQ(list[1]["lock_file"], nullptr);
  EXPECT_EQ(list[2]["manager"], Json({{"NodeJs", {{"manager", "Yarn"}}}}));
  EXPECT_EQ(list[2]["version"], "1.22.22");
}

// pnpm writes its refusal to standard output, yarn to standard error: either is the reason.
TEST_F(RealNodeManagers, ARefusedRemovalCarriesTheManagersReason) {
  const struct {
    const char* manager;
    const char* package_json;
    const char* reason;  // a part of the one error
  } cases[] = {
      {"Pnpm", R"({"name":"fx","version":"1.0.0"})",
       "ERR_PNPM_CANNOT_REMOVE_MISSING_DEPS\u2009 Cannot remove 'left-pad': project has no dependencies of any kind"},
      {"Pnpm", R"({"name":"fx","version":"1.0.0","dependencies":{"is-odd":"3.0.1"}})",
       "Cannot remove 'left-pad': no such dependency found\n\nAvailable dependencies: is-odd"},
      {"Yarn", R"({"name":"fx","version":"1.0.0"})", "error No lockfile in this directory."},
  };
  // Each round overwrites package.json in the same work folder, and the trace names the manager
  // and manifest, since the checks inside look the same for all the cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.manager) + " " + c.package_json);
    write("package.json", c.package_json);
    auto r = commands.ok_json("delete_package", {{"name", "left-pad"},
                                                 {"manager", {{"NodeJs", {{"manager", c.manager}}}}},
                                                 {"category", "Dependencies"}});
    EXPECT_EQ(r["success"], true);
    EXPECT_EQ(r["data"]["success"], false);
    EXPECT_EQ(r["data"]["failed_packages"], Json::array({"left-pad"}));
    // Has to be an ASSERT, because the next step reads element 0. A failure here ends the whole
    // test, not just this round.
    ASSERT_EQ(r["data"]["errors"].size(), 1u) << r.dump();
    const auto error = r["data"]["errors"][0].get<std::string>();
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// The loopback registry has no answer set up for left-pad, so yarn reaches it but cannot get the
// package, and the add fails without the network.
TEST_F(RealNodeManagers, AFailedYarnAddIsAFailedResultWithItsError) {
  write("package.json", R"({"name":"fx","version":"1.0.0"})");
  auto r = commands.ok_json(
      "install_package",
      {{"name", "left-pad"}, {"manager", {{"NodeJs", {{"manager", "Yarn"}}}}}, {"category", "Dependencies"}});
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["data"]["success"], false);
  EXPECT_EQ(r["data"]["failed_packages"], Json::array({"left-pad"}));
  EXPECT_FALSE(registry.requests().empty());  // yarn asked the loopback registry
}

}  // namespace
}  // namespace halvo::dependencies_update
