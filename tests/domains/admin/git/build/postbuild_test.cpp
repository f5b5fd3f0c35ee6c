/*
 * Drives the `execute_postbuild` command against a temporary project and checks the JSON answer,
 * the updater folder and the log of fake tools. The answer has two layers: the outer `success`
 * says that the command ran, while `data.success` and `data.errors` tell how the run itself ended.
 * A run checks the platform, finds the version, builds if asked, sets up and cleans the updater
 * folder, writes the manifest and then copies the release, stopping at the first step that fails.
 * Tests that need to get past the platform check hold a ScopedPlatform while they run.
 */
#include "domains/admin/git/build/build_fixture.h"
#include "domains/admin/git/build/signing/signing_store.h"
#include "platform/process/process.h"
#include "support/time/clock.h"
#include "testkit/outside.h"

namespace halvo::build::testing {
namespace {

// The run builds this name from the version, so the 1.4.2 here must match the one the fixture
// writes to vessa.conf.json.
constexpr char kInstaller[] = "Halvo_1.4.2_x64-setup.exe";

// A project with its desktop-shell configuration and a release in the
// bundler's output folder; tools on PATH are fakes that log their arguments
// (and the signing variables they see) to tools.log.
class PostBuild : public ::testing::Test {
 protected:
  // Runs after the members are built, so the project is already the current directory and the
  // tools folder has its path.
  PostBuild() {
    project.write("src-vessa/vessa.conf.json", R"({"version":"1.4.2"})");
    tool_log = (tools.path() / "tools.log").string();
  }

  // Writes the pair a run needs: the installer, which is copied, and its signature, which is
  // copied and also quoted in the manifest. The newline at the end lets a test tell the trimmed
  // manifest value from the unchanged copy.
  void write_release() {
    project.write(std::string("bundle/nsis/") + kInstaller, "installer bytes");
    project.write(std::string("bundle/nsis/") + kInstaller + ".sig", "c2lnbmF0dXJl\n");
  }
  // A complete configuration in which `changes` replaces whole top-level keys. The empty version
  // makes the run read it from vessa.conf.json, and the relative folders resolve against the
  // project as the current directory.
  Json config(Json changes = Json::object()) const {
    Json c = {{"version", ""},          {"platform", "windows-x86_64"}, {"dist_dir", "dist"},
              {"vessa_release_dir", "r"}, {"bundle_dir", "bundle"},     {"updater_url", "https://dl.invalid/r"},
              {"auto_cleanup", true},   {"backup_git", false},           {"auto_build", false}};
    c.update(changes);
    return c;
  }
  Json run(Json request) { return commands.ok_json("execute_postbuild", {{"request", std::move(request)}}); }
  Json run_config(Json changes = Json::object(), bool dry_run = false) {
    return run({{"config", config(std::move(changes))}, {"dry_run", dry_run}, {"verbose", false}});
  }
  // A fake tool that logs "NAME ARGS | KEY PASSWORD" and ends with `code`.
  void fake_tool(const fs::path& folder, const std::string& name, int code, const std::string& extra = "") const {
    // The script sets its own PATH because tests reduce the search path to the fake folders, where
    // `mkdir` would not be found. `${NAME-unset}` prints "unset" when the variable is absent but
    // an empty text when it is set and empty. The log line comes before `extra` and the exit, so a
    // failing tool is logged too.
    write_script(folder / name, "PATH=/usr/bin:/bin\necho \"" + name + " $* | ${VESSA_SIGNING_PRIVATE_KEY-unset} ${VESSA_SIGNING_PRIVATE_KEY_PASSWORD-unset}\" >> '" +
                                    tool_log + "'\n" + extra + "exit " + std::to_string(code) + "\n");
  }
  // The first fake tool to run creates the log, so a missing file means that none ran and reads as
  // empty text.
  std::string logged() const { return fs::exists(tool_log) ? test::read_file(tool_log) : ""; }

  // Declared first so that the current directory and the data folders are in place before the
  // commands are registered, and stay until the commands are gone.
  Project project;
  BuildCommands commands;
  test::TempDir tools{"halvo-tools"};
  std::string tool_log;
};

// No ScopedPlatform here, so the run sees the real system, and the expected text needs a Linux
// host. The refusal is a result of the run, not a command error: the outer `success` is true and
// `error` is null. Version and platform are empty because the run ends before filling them in.
TEST_F(PostBuild, ThisSystemIsRefusedBeforeAnythingHappens) {
  write_release();
  auto e = run_config();
  EXPECT_EQ(e.dump(),
            R"({"data":{"cleanup_performed":false,"errors":["Platform 'linux' is not supported for postbuild operations. )"
            R"(Currently only Windows is supported."],"files_processed":[],"platform":"","success":false,)"
            R"("updater_config_generated":false,"version":"","warnings":[]},"error":null,"success":true})");
  EXPECT_FALSE(project.exists("dist"));
}

TEST_F(PostBuild, PublishesTheReleaseIntoTheUpdaterDirectory) {
  ScopedPlatform windows(supported_platform());
  write_release();
  // Leftovers at the top level and in a subfolder, to show that cleaning removes whole trees and
  // not just files.
  project.write("dist/old-release.exe", "old");
  project.write("dist/old/nested.sig", "old");
  // Takes the raw text because the order of the keys matters below: the command writes `success`
  // first, while a parsed value dumps its keys in alphabetical order.
  auto text =
      commands.ok("execute_postbuild", {{"request", {{"config", config()}, {"dry_run", false}, {"verbose", true}}}});
  auto e = Json::parse(text);
  ASSERT_EQ(e["data"]["success"], true) << text;
  EXPECT_TRUE(text.starts_with(R"({"success":true,"data":{"success":true,"version":"1.4.2","platform":"windows-x86_64",)")) << text;
  EXPECT_EQ(e["data"]["files_processed"],
            Json::parse(R"([{"source":"bundle/nsis/Halvo_1.4.2_x64-setup.exe","destination":"dist/Halvo_1.4.2_x64-setup.exe","success":true,"error":null},)"
                        R"({"source":"bundle/nsis/Halvo_1.4.2_x64-setup.exe.sig","destination":"dist/Halvo_1.4.2_x64-setup.exe.sig","success":true,"error":null}])"));
  EXPECT_EQ(e["data"]["cleanup_performed"], true);
  EXPECT_EQ(e["data"]["updater_config_generated"], true);

  auto manifest = Json::parse(project.read("dist/updater.json"));
  EXPECT_EQ(manifest["version"], "1.4.2");
  EXPECT_EQ(manifest["platforms"]["windows-x86_64"]["signature"], "c2lnbmF0dXJl");
  EXPECT_EQ(manifest["platforms"]["windows-x86_64"]["url"], std::string("https://dl.invalid/r/") + kInstaller);
  EXPECT_EQ(project.read(std::string("dist/") + kInstaller), "installer bytes");
  // The copied signature keeps its newline, although the manifest above holds the same text
  // without it.
  EXPECT_EQ(project.read(std::string("dist/") + kInstaller + ".sig"), "c2lnbmF0dXJl\n");
  EXPECT_FALSE(project.exists("dist/old-release.exe"));
  EXPECT_FALSE(project.exists("dist/old"));
}

// The request has no `config`, so the run uses defaults: the release is looked for below
// src-vessa/target/release/bundle and the target comes from UPDATER_DIST_DIR. The `releases`
// folder does not exist beforehand; the run has to create it.
TEST_F(PostBuild, DefaultConfigurationUsesTheConfiguredUpdaterDirectory) {
  ScopedPlatform windows(supported_platform());
  project.write(std::string("src-vessa/target/release/bundle/nsis/") + kInstaller, "exe");
  project.write(std::string("src-vessa/target/release/bundle/nsis/") + kInstaller + ".sig", "sig");
  test::TempDir site{"halvo-site"};
  env::ScopedOverride dist("UPDATER_DIST_DIR", (site.path() / "releases").string());
  auto e = run({{"dry_run", false}, {"verbose", false}});
  ASSERT_EQ(e["data"]["success"], true) << e;
  EXPECT_EQ(e["data"]["version"], "1.4.2");
  EXPECT_EQ(Json::parse(test::read_file(site.path() / "releases/updater.json"))["platforms"]["windows-x86_64"]["signature"], "sig");
  EXPECT_EQ(test::read_file(site.path() / "releases" / kInstaller), "exe");
}

TEST_F(PostBuild, DryRunOnlyPlans) {
  ScopedPlatform windows(supported_platform());
  // The folder exists but holds no installer or signature. A dry run needs the folder, not the
  // files, and still lists both planned copies.
  fs::create_directories(project.root() / "bundle/nsis");
  project.write("dist/keep.txt", "x");
  // A single space is not an empty version, so vessa.conf.json is not consulted and the space goes
  // into the file name as it is: "Halvo_" + " " + "_x64-setup.exe".
  auto e = run_config({{"version", " "}}, true);
  ASSERT_EQ(e["data"]["success"], true) << e;
  EXPECT_EQ(e["data"]["version"], " ");
  EXPECT_EQ(e["data"]["files_processed"].size(), 2u);
  EXPECT_EQ(e["data"]["files_processed"][0]["source"], "bundle/nsis/Halvo_ _x64-setup.exe");
  // `auto_cleanup` is true in this configuration, yet a dry run leaves the updater folder alone
  // and reports no cleanup.
  EXPECT_EQ(e["data"]["cleanup_performed"], false);
  EXPECT_EQ(e["data"]["updater_config_generated"], false);
  EXPECT_TRUE(project.exists("dist/keep.txt"));
  EXPECT_FALSE(project.exists("dist/updater.json"));
  EXPECT_FALSE(project.exists("dist/Halvo_ _x64-setup.exe"));
}

// Walks one project forward: each stage adds just enough to pass the previous failure and reach
// the next one, so the blocks depend on their order.
TEST_F(PostBuild, StopsAtTheFirstFailure) {
  ScopedPlatform windows(supported_platform());
  const auto error_of = [](const Json& e) { return e["data"]["errors"].get<std::vector<std::string>>(); };
  using Errors = std::vector<std::string>;

  EXPECT_EQ(error_of(run_config()),
            Errors{"Vessa bundle directory does not exist: bundle (Run 'cargo vessa build' first or enable auto_build)"});
  fs::create_directories(project.root() / "bundle/other");
  EXPECT_EQ(error_of(run_config()),
            Errors{"No build artifacts found in bundle (Run 'cargo vessa build' first or enable auto_build)"});

  // An `msi` folder satisfies the search for artifacts, but the copy step reads `nsis`. The dry
  // run matters: it writes no manifest, so the copy is the first step to fail, whereas a real run
  // would stop earlier at the signature.
  fs::create_directories(project.root() / "bundle/msi");
  EXPECT_EQ(error_of(run_config(Json::object(), true)),
            Errors{"Failed to copy build artifacts: NSIS build artifacts not found: bundle/nsis"});
  EXPECT_TRUE(project.exists("dist"));  // created before the copy step

  fs::create_directories(project.root() / "bundle/nsis");
  // The signature is read after cleaning and before copying, which is why the cleanup is already
  // reported as done when this run fails.
  auto e = run_config();
  EXPECT_EQ(error_of(e), Errors{"Failed to generate updater config: Failed to read signature file: "
                                "bundle/nsis/Halvo_1.4.2_x64-setup.exe.sig: No such file or directory"});
  EXPECT_EQ(e["data"]["cleanup_performed"], true);

  // With the signature alone the manifest succeeds and the installer's copy fails. The copy step
  // goes on to the next file after a failure, so the signature still arrives in `dist`, while
  // `files_processed` stays empty.
  project.write(std::string("bundle/nsis/") + kInstaller + ".sig", "sig");
  e = run_config({{"auto_cleanup", false}});
  EXPECT_EQ(error_of(e), Errors{"Failed to copy build artifacts: Some files failed to copy: Source file does not exist: "
                                "bundle/nsis/Halvo_1.4.2_x64-setup.exe"});
  EXPECT_EQ(e["data"]["files_processed"], Json::array());
  EXPECT_EQ(e["data"]["updater_config_generated"], true);
  EXPECT_TRUE(project.exists(std::string("dist/") + kInstaller + ".sig"));

  // A plain file where the updater folder should be cannot be turned into a folder, so the run
  // ends at setup.
  project.write("taken", "a file");
  EXPECT_EQ(error_of(run_config({{"dist_dir", "taken"}})), Errors{"Failed to setup directories"});
}

// An empty updater directory never stands for the working directory.
TEST_F(PostBuild, TheProjectItselfIsNeverEmptied) {
  ScopedPlatform windows(supported_platform());
  write_release();
  // The three targets are stopped at different points: the empty path and "/" already at setup,
  // "." only at cleaning, since it is an existing folder inside the project.
  EXPECT_EQ(run_config({{"dist_dir", ""}})["data"]["errors"], Json::array({"Failed to setup directories: Path is empty"}));
  auto e = run_config({{"dist_dir", "."}});
  EXPECT_TRUE(e["data"]["errors"][0].get<std::string>().starts_with(
      "Failed to clean updater directory: Refusing to delete the working directory"))
      << e;
  EXPECT_EQ(run_config({{"dist_dir", "/"}})["data"]["errors"],
            Json::array({"Failed to setup directories: Path is outside the allowed folders: /"}));
  // The sources must survive the refused runs; emptying "." would have deleted both the
  // configuration and the release.
  EXPECT_TRUE(project.exists("src-vessa/vessa.conf.json"));
  EXPECT_TRUE(project.exists(std::string("bundle/nsis/") + kInstaller));
}

TEST_F(PostBuild, WithoutAVersionTheCommandFails) {
  ScopedPlatform windows(supported_platform());
  // The configured version is empty, so this file is the source of it. Without one the command
  // itself fails, with null data and the outer `success` false, unlike the failures of single
  // steps.
  fs::remove(project.root() / "src-vessa/vessa.conf.json");
  EXPECT_EQ(run_config().dump(),
            R"({"data":null,"error":"vessa.conf.json not found in any expected location","success":false})");
}

TEST_F(PostBuild, RequestIsReadBeforeTheRun) {
  // `config` is absent too but is not complained about, because it is optional; `verbose` is not.
  auto why = commands.error("execute_postbuild", {{"request", {{"dry_run", true}}}});
  EXPECT_EQ(why, "invalid args `request` for command `execute_postbuild`: missing field `verbose`");
  // A configuration that is given must be complete: a missing field is an error and is not filled
  // in from the defaults.
  auto lacking = config();
  lacking.erase("bundle_dir");
  why = commands.error("execute_postbuild", {{"request", {{"config", lacking}, {"dry_run", true}, {"verbose", true}}}});
  EXPECT_EQ(why, "invalid args `request` for command `execute_postbuild`: missing field `bundle_dir`");
}

// The build: the first front-end build that works, then the bundler, which
// alone sees the signing values.
TEST_F(PostBuild, BuildsWhenNoReleaseIsThere) {
  const auto bin = tools.path() / "bin";
  const auto node = tools.path() / "nodejs";
  // `node` is not on PATH, just in the platform's tool folders, so npm can be found only through
  // them.
  ScopedPlatform windows(supported_platform({node.string()}));
  // PATH holds nothing but the fakes, which keeps real tools of this machine out of the run.
  env::ScopedOverride path("PATH", bin.string());
  // The exit codes steer the order: pnpm fails with 1, npx.cmd with 2, npm succeeds, and so yarn
  // is not tried although it would work.
  fake_tool(bin, "pnpm", 1);
  fake_tool(bin, "npx.cmd", 2);
  fake_tool(node, "npm", 0);
  fake_tool(bin, "yarn", 0);
  // The bundler's fake leaves a release at a relative path, so this also depends on the child
  // starting in the project folder.
  fake_tool(bin, "cargo", 0,
            "mkdir -p bundle/nsis && echo exe > bundle/nsis/" + std::string(kInstaller) + " && echo sig > bundle/nsis/" +
                kInstaller + ".sig\n");
  // The values are only stored here; the run arms them itself before it starts the bundler.
  ASSERT_TRUE(write_signing_private_key("the-key"));
  ASSERT_TRUE(write_signing_password("the-password"));

  auto e = run_config({{"auto_build", true}});
  ASSERT_EQ(e["data"]["success"], true) << e << logged();
  EXPECT_EQ(logged(),
            "pnpm run build:web | unset unset\n"
            "npx.cmd pnpm run build:web | unset unset\n"
            "npm run build:web | unset unset\n"
            "cargo vessa build | the-key the-password\n");
  EXPECT_EQ(Json::parse(project.read("dist/updater.json"))["platforms"]["windows-x86_64"]["signature"], "sig");
  // The values went to the bundler's command alone; this process has no such variable after the
  // run.
  EXPECT_FALSE(env::get(kSigningKeyVariable));
}

TEST_F(PostBuild, AFailedBundlerStopsTheRun) {
  const auto bin = tools.path() / "bin";
  ScopedPlatform windows(supported_platform());
  env::ScopedOverride path("PATH", bin.string());
  // The bundler's error output becomes the message, including its newline. The missing front-end
  // tools do not end the run; the bundler is still started.
  fake_tool(bin, "cargo", 101, "echo 'error: could not compile' >&2\n");
  auto e = run_config({{"auto_build", true}});
  EXPECT_EQ(e["data"]["errors"], Json::array({"Vessa build failed: error: could not compile\n"}));
  // No front-end tool could start and no signing value was armed.
  EXPECT_EQ(logged(), "cargo vessa build | unset unset\n");

  // Hides the earlier override with a folder that was never created, so cargo cannot be started at
  // all. That gives a different message from a bundler that starts and fails.
  env::ScopedOverride no_tools("PATH", (tools.path() / "empty").string());
  e = run_config({{"auto_build", true}});
  EXPECT_EQ(e["data"]["errors"], Json::array({"Failed to start cargo vessa build: Program not found: cargo"}));
}

// The run takes the updater directory, the search path and the download
// address from the room's settings, starts its children through the room's
// runner and dates the manifest by the room's clock; the environment has none
// of them.
TEST_F(PostBuild, RunsWithWhatTheRoomWasBuiltWith) {
  ScopedPlatform windows(supported_platform());
  test::TempDir site{"halvo-site"};
  const fs::path dist = site.path() / "releases";
  // These are declared before the harness that uses them, so they outlive it.
  test::FixedSettings settings{{"UPDATER_DIST_DIR", dist.string()},
                               {"PATH", "/opt/room-tools"},
                               {"HALVO_UPDATER_BASE_URL", "http://127.0.0.1:9/dl"}};
  time::TestClock clock(time::Instant{} + std::chrono::seconds(1740787200));  // 2025-03-01
  // The front-end build succeeds at once; the bundler leaves its release where the defaults look.
  process::FakeRunner runner([&](const process::Command& c) {
    // The release appears when cargo is called and not before, so the run finds nothing at first
    // and has to build.
    if (c.program == "cargo") {
      project.write(std::string("src-vessa/target/release/bundle/nsis/") + kInstaller, "exe");
      project.write(std::string("src-vessa/target/release/bundle/nsis/") + kInstaller + ".sig", "sig");
    }
    return process::exited(0);
  });
  // A harness of its own, because the settings, runner and clock are handed over when the commands
  // are registered; the fixture's `commands` were registered without them.
  test::CommandHarness room{[&](shell::Dispatcher& d) {
    register_build_commands(d, test::process_outside().with_settings(settings).with_runner(runner).with_clock(clock));
  }};

  auto e = room.ok_json("execute_postbuild", {{"request", {{"dry_run", false}, {"verbose", false}}}});
  ASSERT_EQ(e["data"]["success"], true) << e;
  const auto calls = runner.calls();
  // Two calls: pnpm succeeds at once, so no other front-end tool is tried before the bundler.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].program, "pnpm");
  // The room's search path has to be set on the child's command explicitly, since the process
  // environment does not hold it.
  EXPECT_EQ(calls[0].env_set.at("PATH"), "/opt/room-tools");
  EXPECT_EQ(calls[1].program, "cargo");
  auto manifest = Json::parse(test::read_file(dist / "updater.json"));
  EXPECT_EQ(manifest["pub_date"], "2025-03-01T00:00:00+00:00");
  EXPECT_EQ(manifest["platforms"]["windows-x86_64"]["url"], std::string("http://127.0.0.1:9/dl/") + kInstaller);
  EXPECT_EQ(test::read_file(dist / kInstaller), "exe");
  EXPECT_FALSE(project.exists("updater"));

  // The build screen's own defaults and folder commands read the same settings.
  EXPECT_EQ(room.ok_json("get_default_build_service_config")["data"]["updater_url"], "http://127.0.0.1:9/dl");
  EXPECT_EQ(room.ok_json("ensure_build_directory_exists", {{"dirPath", (dist / "next").string()}})["success"], true);
  EXPECT_TRUE(fs::is_directory(dist / "next"));
  EXPECT_EQ(room.ok_json("get_build_service_status", {{"stage", "completed"}, {"message", ""}, {"progress", 100}})["data"]["timestamp"],
            "2025-03-01T00:00:00+00:00");
}

}  // namespace
}  // namespace halvo::build::testing
