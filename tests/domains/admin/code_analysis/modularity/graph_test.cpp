// The dependency graphs: cargo-modules output through real cargo and a
// stand-in cargo-modules on PATH, and madge's JSON, from the installed madge
// where there is one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <fmt/format.h>

#include "domains/admin/code_analysis/modularity/services/cargo_graph.h"
#include "domains/admin/code_analysis/modularity/services/frontend_graph.h"
#include "modularity_fixture.h"
#include "testkit/command_harness.h"
#include "testkit/http_server.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "testkit_paths.h"

namespace halvo::modularity {
namespace {

using testing::Commands;
using testing::Json;
using testing::Project;
namespace fs = std::filesystem;
using ::testing::StartsWith;

// Taken from the source folder and not from the working directory, which the fixture below
// changes.
const fs::path kFixtures = fs::path(HALVO_SOURCE_DIR) / "tests/fixtures/modularity";

std::string old_path() {
  const char* p = std::getenv("PATH");
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  return p ? p : "";
}

TEST(CargoGraph, ParsesTheFirstPairOfEachLineAndDropsForeignTargets) {
  // The first line names three modules but yields only c::a to c::b. "std" and "core::fmt" are
  // dropped by their whole first segment, so "stdx" stays. A repeated edge is kept, CRLF and
  // missing spaces are accepted, and the last line needs no newline.
  auto edges = parse_cargo_module_edges(
      "\"c::a\" -> \"c::b\" -> \"c::z\"\n"
      "\"c::a\" -> \"c::b\"\r\n"
      "\"c::a\"->\"std\"\n\"c::a\" -> \"core::fmt\"\n\"c::a\" -> \"stdx\"\n"
      "\"c::b\" -> \"tokio\"\nno edge here\n\"c::b\" -> \"c::a\"");
  // Edges are grouped by source. c::b keeps one target, since "tokio" is dropped as foreign.
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0].first, "c::a");
  EXPECT_EQ(edges[0].second, (std::vector<std::string>{"c::b", "c::b", "stdx"}));
  EXPECT_EQ(edges[1].second, std::vector<std::string>{"c::a"});
}

TEST(CargoGraph, ModulesResolveToTheirFiles) {
  const std::vector<std::string> files{"/w/src/lib.rs", "/w/src/a.rs", "/w/src/nested/mod.rs", "/w/src/ab.rs",
                                       "/w/src/x/y.rs", "/w/src/README.RS"};
  ModuleFileResolver r("demo", "/w", files);
  EXPECT_EQ(r.resolve("demo::a"), "/w/src/a.rs");  // not ab.rs
  EXPECT_EQ(r.resolve("demo::nested"), "/w/src/nested/mod.rs");
  // A module without a file of its own resolves to the file of the module around it.
  EXPECT_EQ(r.resolve("demo::nested::inner"), "/w/src/nested/mod.rs");
  EXPECT_EQ(r.resolve("demo::x::y"), "/w/src/x/y.rs");
  // The bare crate name gives nothing, although lib.rs is in the list.
  EXPECT_EQ(r.resolve("demo"), std::nullopt);
  EXPECT_EQ(r.resolve("other::a"), std::nullopt);
  // README.RS is not a candidate because the Rust test is case-sensitive, as the next check shows.
  // The search does not fall back to the crate itself either.
  EXPECT_EQ(r.resolve("demo::README"), std::nullopt);
  EXPECT_FALSE(is_rust_path("a.RS"));
  EXPECT_TRUE(is_rust_path(".rs"));
  EXPECT_TRUE(is_rust_path("b.rs"));
}

class CargoModules : public ::testing::Test, public Commands {
 protected:
  // A skip in SetUp returns at once and the test body does not run. The working directory is
  // changed last, once the crate has been copied.
  void SetUp() override {
    if (!process::find_program("cargo")) GTEST_SKIP() << "cargo is not installed";
    fs::copy(kFixtures / "demo", crate.path(), fs::copy_options::recursive);
    cwd.emplace(crate.path());
  }
  std::string file(const std::string& rel) { return (crate.path() / rel).string(); }

  test::TempDir crate{"halvo-demo-crate"};
  test::ScopedEnv path{"PATH", (kFixtures / "bin").string() + ":" + old_path()};
  // Optional because the folder can be entered only in SetUp, after the copy.
  std::optional<test::ScopedCwd> cwd;
};

TEST_F(CargoModules, TheGraphHasTheCratesFileEdges) {
  auto e = commands.ok_json("generate_dependency_graph_with_cargo_modules",
                            {{"request", {{"target_directory", "src"}, {"max_depth", 1}, {"analyze_cohesion", true}}}});
  ASSERT_EQ(e["success"], true) << e;
  const auto& g = e["data"];
  EXPECT_EQ(g["total_files"], 4);
  EXPECT_EQ(g["rust_files"], 4);
  EXPECT_EQ(g["total_dependencies"], 2);
  // Edges carry file paths and not module names, and their ids count up from edge_0.
  EXPECT_EQ(g["edges"][0], (Json{{"id", "edge_0"}, {"source", file("src/a.rs")}, {"target", file("src/b.rs")},
                                 {"weight", 1.0}}));
  EXPECT_EQ(g["edges"][1]["source"], file("src/b.rs"));
  EXPECT_EQ(g["edges"][1]["target"], file("src/nested/mod.rs"));
  // The node is looked up by its id, so the test does not depend on the order of the nodes.
  for (const auto& n : g["nodes"])
    if (n["id"] == file("src/a.rs")) {
      EXPECT_EQ(n["name"], "a.rs");
      EXPECT_EQ(n["dependencies_count"], 1);
    }
  // This command hands back the tool's text itself, with module names not yet resolved to files.
  auto raw = commands.ok_json("test_cargo_modules_dependencies");
  EXPECT_EQ(raw["success"], true);
  EXPECT_NE(raw["data"].get<std::string>().find("\"demo::a\" -> \"demo::b\""), std::string::npos);
}

TEST_F(CargoModules, AFailingToolIsAnErrorWithItsStandardError) {
  test::ScopedEnv failing("HALVO_FAKE_CARGO_MODULES_FAIL", "1");
  auto e =
      commands.ok_json("generate_dependency_graph_with_cargo_modules", {{"request", {{"target_directory", "src"}}}});
  EXPECT_EQ(e["success"], false);
  EXPECT_TRUE(e["data"].is_null());
  // The graph command puts its own prefix before the tool's standard error, while the raw command
  // returns that text alone.
  EXPECT_EQ(e["error"], "Failed to generate dependency graph: error: no library or binary target found in demo");
  EXPECT_EQ(commands.ok_json("test_cargo_modules_dependencies")["error"],
            "error: no library or binary target found in demo");
  // A negative depth never reaches the tool: the dispatcher refuses the argument, where a failing
  // tool gives an envelope with success false.
  EXPECT_NE(commands.error("generate_dependency_graph_with_cargo_modules", {{"request", {{"max_depth", -1}}}})
                .find("invalid args `request`"),
            std::string::npos);
}

TEST(FrontendGraph, MadgeJsonBecomesNodesAndEdges) {
  // "c.ts" is dropped because its value is no array, and "src/b.ts" gets no node because its array
  // is empty. The number 1 is left out, but the repeated "src/b.ts" counts twice. That makes two
  // edges from src/a.ts and one from d\e.ts, three in all.
  auto g = build_frontend_graph(R"({"src/a.ts":["src/b.ts",1,"src/b.ts"],"src/b.ts":[],"c.ts":"x","d\\e.ts":["f"]})");
  ASSERT_THAT(g, IsOk());
  ASSERT_EQ(g->nodes.size(), 2u);  // in the reader's key order
  // The key is d\e.ts after JSON unescaping, and the backslash counts as a separator. It sorts
  // before "src/a.ts", so it comes first.
  EXPECT_EQ(g->nodes[0].name, "e.ts");
  EXPECT_EQ(g->nodes[1].id, "src/a.ts");
  EXPECT_EQ(g->nodes[1].dependencies_count, 2u);
  EXPECT_EQ(g->edges.size(), 3u);
  EXPECT_EQ(g->edges[2].id, "edge_2");
  EXPECT_EQ(g->total_files, 2u);
  EXPECT_EQ(g->total_dependencies, 3u);
  // Valid JSON of another shape gives an empty graph and not an error. Text after the document, as
  // in the next check, is an error.
  for (auto text : {"{}", "[1,2]", "3"}) EXPECT_TRUE(build_frontend_graph(text)->nodes.empty()) << text;
  EXPECT_FALSE(build_frontend_graph("{} x"));
  // A document cut short is the tool's failure, said plainly.
  auto cut = build_frontend_graph("{\n  \"src/a.ts\": [\n    \"src/b");
  ASSERT_FALSE(cut);
  // The size is that of the text received: 2 bytes for the first line, 16 for the second and 10
  // for the cut one, newlines included.
  EXPECT_THAT(cut, HasError(StartsWith("madge's output is not a whole JSON document (28 bytes): ")));
}

TEST(FrontendGraph, CandidatesRunInTheProjectRootAndNeverDownload) {
  // Only npx succeeds, so the candidates before it are tried and fail in turn, and the search
  // stops there. That is why three calls are recorded and npm is not among them.
  process::FakeRunner runner([](const process::Command& c) -> Result<process::Outcome> {
    if (c.program == "npx") return process::exited(0, "{}");
    return process::exited(1);
  });
  const test::FixedSettings settings{{"PATH", "/opt/x:/usr/bin"}};
  // The run starts in src-vessa, and its parent /proj becomes the root in which the tools run.
  auto out = run_madge_graph(runner, settings, "/proj/src-vessa");
  ASSERT_THAT(out, IsOk());
  auto calls = runner.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].program, "node");
  EXPECT_EQ(calls[0].args[0], "/proj/node_modules/madge/bin/cli.js");
  EXPECT_EQ(calls[1].program, "madge");
  EXPECT_EQ(calls[2].args, (std::vector<std::string>{"--no-install", "madge", "src", "--extensions", "ts,tsx,js,jsx",
                                                     "--ts-config", "tsconfig.json", "--json"}));
  for (const auto& c : calls) {
    EXPECT_EQ(c.cwd, "/proj");
    EXPECT_EQ(c.env_set.at("PATH"), "/opt/x:/usr/bin");
    EXPECT_TRUE(c.timeout.has_value());
    // The output goes through a file because a large graph does not fit in a pipe. The test with a
    // thousand files below covers that size.
    EXPECT_TRUE(c.out_through_file);
    EXPECT_EQ(c.env_set.at("npm_config_offline"), "true");  // npx and npm exec ask no registry
  }
  // The npm candidate comes last and was not reached above, so its arguments are checked in the
  // list itself.
  auto npm = madge_candidates("/r").back();
  EXPECT_EQ(npm.args[0], "exec");
  EXPECT_EQ(npm.args[1], "--no");
  // The file system root has no parent that could be the project root.
  EXPECT_EQ(run_madge_graph(runner, settings, "/").error().text(), "Could not find project root (parent of src-vessa)");
}

// The room starts its children through the runner it was built with, and looks madge up
// along the PATH of its own settings.
TEST(FrontendGraphCommand, TheRoomsRunnerStartsTheToolsWithTheRoomsPath) {
  Project project("src-vessa");
  process::FakeRunner runner([](const process::Command& c) -> Result<process::Outcome> {
    if (c.program == "madge") return process::exited(0, R"({"src/a.ts":["src/b.ts"],"src/b.ts":[]})");
    if (c.program == "cargo") return process::exited(0, "\"demo\" -> \"demo::a\"\n");
    return process::exited(1);
  });
  const test::FixedSettings settings{{"PATH", "/room/bin"}};
  // The harness refers to runner and settings, so both are declared before it and outlive it.
  test::CommandHarness commands{[&](shell::Dispatcher& d) {
    register_modularity_commands(d, test::process_outside().with_runner(runner).with_settings(settings));
  }};
  auto e = commands.ok_json("generate_frontend_dependency_graph");
  ASSERT_EQ(e["success"], true) << e;
  EXPECT_EQ(e["data"]["nodes"][0]["id"], "src/a.ts");
  EXPECT_EQ(e["data"]["total_dependencies"], 1);
  auto calls = runner.calls();
  ASSERT_EQ(calls.size(), 2u);  // the project's own copy through node, then madge
  EXPECT_EQ(calls[0].program, "node");
  EXPECT_EQ(calls[1].program, "madge");
  for (const auto& c : calls) {
    EXPECT_EQ(c.env_set.at("PATH"), "/room/bin");
    EXPECT_EQ(fs::path(c.cwd), project.root());
  }
  // The tool's output comes back unchanged, final newline included.
  EXPECT_EQ(commands.ok_json("test_cargo_modules_dependencies")["data"], "\"demo\" -> \"demo::a\"\n");
  // The earlier `calls` is a copy taken before this command, so the runner is asked again. The
  // cargo call is the third on the same runner.
  ASSERT_EQ(runner.calls().size(), 3u);
  EXPECT_EQ(runner.calls()[2].args, (std::vector<std::string>{"modules", "dependencies"}));
}

// madge as scripts/install-deps installs it, linked into the project's node_modules.
std::optional<fs::path> installed_madge() {
  const char* dir = std::getenv("HALVO_MADGE_DIR");
  const char* home = std::getenv("HOME");
  // HALVO_MADGE_DIR wins over the cache folder below HOME. With neither set the path is empty,
  // which the next line turns into "not installed".
  fs::path base = dir ? fs::path(dir) : home ? fs::path(home) / ".cache/halvo/madge" : fs::path();
  if (base.empty() || !fs::exists(base / "node_modules/madge/bin/cli.js")) return std::nullopt;
  return base / "node_modules";
}

TEST(FrontendGraphCommand, RealMadgeOnAProject) {
  auto modules = installed_madge();
  if (!modules || !process::find_program("node")) GTEST_SKIP() << "madge is not installed (scripts/install-deps)";
  Project project("src-vessa");
  // madge is started with --ts-config tsconfig.json, so the project needs that file.
  project.write("tsconfig.json", R"({"compilerOptions":{"baseUrl":"."}})");
  project.write("src/a.ts", "import { b } from './b';\nimport B from './components/Button';\n");
  project.write("src/b.ts", "export const b = 1;\n");
  project.write("src/components/Button.tsx", "export default 1;\n");
  // A neighbour whose name begins with "Button": the import of './components/Button' must resolve
  // to Button.tsx and not to this file.
  project.write("src/components/ButtonGroup.tsx", "export default 2;\n");
  // The link puts cli.js at node_modules/madge/bin below the root, where the first candidate looks
  // for it.
  fs::create_directory_symlink(*modules, project.root() / "node_modules");
  test::CommandHarness commands{halvo::test::process_outside(), {register_modularity_commands}};
  auto e = commands.ok_json("generate_frontend_dependency_graph");
  ASSERT_EQ(e["success"], true) << e;
  const auto& g = e["data"];
  // Only files that import something become nodes, so a.ts counts alone among the four sources.
  EXPECT_EQ(g["total_files"], 1);
  EXPECT_EQ(g["rust_files"], 0);
  // Ids are relative to the src folder that madge is given, so they have no "src/" prefix.
  EXPECT_EQ(g["nodes"][0]["id"], "a.ts");
  EXPECT_EQ(g["nodes"][0]["dependencies_count"], 2);
  EXPECT_EQ(g["edges"][1]["target"], "components/Button.tsx");
}

// A front end whose graph is larger than what a pipe holds: madge's whole document is read.
TEST(FrontendGraphCommand, RealMadgeOnAThousandFiles) {
  auto modules = installed_madge();
  if (!modules || !process::find_program("node")) GTEST_SKIP() << "madge is not installed (scripts/install-deps)";
  Project project("src-vessa");
  project.write("tsconfig.json", R"({"compilerOptions":{"baseUrl":"."}})");
  constexpr int kFiles = 1000;
  // Fifty files share a folder: number 120 is feature2/module_with_a_longer_name_120. The long
  // names help to make the document large.
  auto file = [](int i) { return fmt::format("feature{}/module_with_a_longer_name_{}", i / 50, i); };
  for (int i = 0; i < kFiles; ++i) {
    std::string body;
    for (int j = 1; j <= 3; ++j) {
      // The three steps of 13 give each file three different targets: file 0 imports 13, 26 and
      // 39, and file 999 wraps round to 6, 19 and 32.
      const int k = (i * 7 + j * 13) % kFiles;
      // Each file sits one folder below src, so "../" leads back to where the feature folders are.
      body += fmt::format("import {{ v{} }} from '../{}';\n", k, file(k));
    }
    project.write("src/" + file(i) + ".ts", body + fmt::format("export const v{} = {};\n", i, i));
  }
  fs::create_directory_symlink(*modules, project.root() / "node_modules");
  test::CommandHarness commands{halvo::test::process_outside(), {register_modularity_commands}};
  auto e = commands.ok_json("generate_frontend_dependency_graph");
  ASSERT_EQ(e["success"], true) << e["error"];
  // Here each file has imports, so all thousand become nodes, with three edges each.
  EXPECT_EQ(e["data"]["total_files"], kFiles);
  EXPECT_EQ(e["data"]["total_dependencies"], 3 * kFiles);
}

// npx and npm exec with an npm registry that records what reaches it: no question is asked.
TEST(FrontendGraphCommand, LookingForMadgeAsksNoRegistry) {
  // npx is looked up in the same two folders that PATH is narrowed to below. Otherwise the test
  // could run without the tool it is about.
  if (!process::find_program("npx", "/usr/bin:/bin")) GTEST_SKIP() << "npm is not installed";
  Project project("src-vessa");
  test::ScopedEnv path("PATH", "/usr/bin:/bin");
  test::HttpServer registry;
  // npm reads its registry address from this variable. It is declared after the server, so it is
  // destroyed before the server is.
  test::ScopedEnv to{"npm_config_registry", registry.base_url() + "/"};
  test::CommandHarness commands{halvo::test::process_outside(), {register_modularity_commands}};
  auto e = commands.ok_json("generate_frontend_dependency_graph");
  EXPECT_EQ(e["success"], false);
  // The message is evaluated only when the check fails, so at(0) is not reached while the list is
  // empty.
  EXPECT_TRUE(registry.requests().empty()) << registry.requests().size() << " requests, the first for "
                                           << registry.requests().at(0).path;
}

TEST(FrontendGraphCommand, WithoutMadgeTheAnswerSaysHowToInstallIt) {
  Project project("src-vessa");
  // The project root holds none of the tools, so each candidate fails to start and the answer is
  // the installation hint.
  test::ScopedEnv path("PATH", project.root().string());  // nothing to run there
  test::CommandHarness commands{halvo::test::process_outside(), {register_modularity_commands}};
  auto e = commands.ok_json("generate_frontend_dependency_graph");
  EXPECT_EQ(e["success"], false);
  EXPECT_EQ(e["error"],
            "Failed to generate frontend dependency graph: madge not found. Please install it locally with: pnpm add "
            "-D madge");
}

}  // namespace
}  // namespace halvo::modularity
