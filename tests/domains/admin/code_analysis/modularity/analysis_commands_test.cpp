// The analysis commands through the dispatcher: requests read or refused,
// the directory answer's shape, the project root, and the dependencies of a
// project against what real madge finds in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <expected>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "modularity_fixture.h"
#include "platform/process/process.h"
#include "testkit/command_harness.h"
#include "testkit/result_matchers.h"

namespace halvo::modularity {
namespace {

using testing::Commands;
using testing::default_config_json;
using testing::Json;
using testing::Project;
namespace fs = std::filesystem;

// Each test gets a fresh project of three files. The one under node_modules is there to be left
// out: directory runs over src must count two files, not three.
class AnalysisCommands : public ::testing::Test, public Commands {
 protected:
  AnalysisCommands() : project("src-vessa") {
    project.write("src/a.ts", "import { b } from './b';\n");
    project.write("src/b.ts", "export const b = 1;\n");
    project.write("src/node_modules/c.ts", "");
  }
  Project project;
};

// Runs the command twice, once parsed and once as raw text, because parsing loses the order in
// which the keys were written.
TEST_F(AnalysisCommands, DirectoryRunAnswersTheResultUnderDir) {
  auto e = commands.ok_json(
      "analyze_modularity_dirs",
      {{"request", {{"roots", {"src"}}, {"include_patterns", nullptr}, {"config", default_config_json()}}}});
  ASSERT_EQ(e["success"], true) << e;
  const auto& d = e["data"];
  // The parsed object lists its keys alphabetically, so this checks which keys there are; their
  // written order is checked on the raw text below.
  std::vector<std::string> keys;
  for (auto& [k, v] : d.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"_dir", "analysis_time", "roots", "total_files"}));
  EXPECT_EQ(d["roots"], Json::array({"src"}));
  // This request leaves out include_patterns, where the one above gives null; both are accepted.
  // In the text, roots comes before total_files, and analysis_time is last.
  auto text =
      commands.ok("analyze_modularity_dirs", {{"request", {{"roots", {"src"}}, {"config", default_config_json()}}}});
  EXPECT_TRUE(text.starts_with(R"({"success":true,"data":{"_dir":{"files":[{"path":)")) << text;
  EXPECT_NE(text.find(R"(,"roots":["src"],"total_files":2,"analysis_time":)"), std::string::npos);
  EXPECT_EQ(d["total_files"], 2);
  const auto& files = d["_dir"]["files"];
  ASSERT_EQ(files.size(), 2u);
  // The root was given as the relative "src", but the answer names files by the paths project.path
  // gives, so the comparison uses those. The file is looked up by path because the order of the
  // answer follows scores, not names.
  auto b = project.path("src/b.ts");
  for (const auto& f : files) {
    if (f["path"] == b) {
      EXPECT_EQ(f["dependents"], Json::array({project.path("src/a.ts")}));
    }
  }
  EXPECT_EQ(d["_dir"]["metadata"]["version"], "2.0.0");
  // The config comes back unchanged in the metadata, so a stored result tells which settings
  // produced it.
  EXPECT_EQ(d["_dir"]["metadata"]["config"], default_config_json());

  // The request may also be a list in field order. The pattern "[x" never closes its bracket,
  // which is found only once the request has been read, so the call itself succeeds and the
  // failure is in the envelope: success is false and error quotes the pattern.
  auto bad = commands.ok_json("analyze_modularity_dirs",
                              {{"request", Json::array({{"src"}, {"[x"}, nullptr, default_config_json()})}});
  EXPECT_EQ(bad["success"], false);
  EXPECT_NE(bad["error"].get<std::string>().find("[x"), std::string::npos);
}

TEST_F(AnalysisCommands, FileRunsOfBothCommandsAgree) {
  // src/gone.ts is never written. A missing file must not fail the run: the other two are
  // analysed, and this one is listed with its reason.
  Json request{{"files", {project.path("src/a.ts"), project.path("src/b.ts"), project.path("src/gone.ts")}},
               {"config", default_config_json()}};
  auto plain = commands.ok_json("analyze_modularity", {{"request", request}});
  auto cargo = commands.ok_json("analyze_modularity_with_cargo_modules", {{"request", request}});
  ASSERT_EQ(plain["success"], true) << plain;
  // Only the file records are compared between the two commands; the summary and skipped list
  // below are checked on the plain one.
  EXPECT_EQ(plain["data"]["files"], cargo["data"]["files"]);
  EXPECT_EQ(plain["data"]["summary"]["total_files"], 2);
  EXPECT_EQ(plain["data"]["skipped"], Json::array({{{"path", project.path("src/gone.ts")}, {"error", "No such file or directory"}}}));
}

// These requests cannot be read into their records at all, so the call ends in an error instead of
// an envelope with success false, as the bad pattern does in the directory test.
TEST_F(AnalysisCommands, MalformedRequestsAreRefused) {
  // The message must name both the argument and the command.
  EXPECT_NE(commands.error("analyze_modularity", {{"request", {{"files", {"a.ts"}}, {"config", nullptr}}}})
                .find("invalid args `request` for command `analyze_modularity`"),
            std::string::npos);
  EXPECT_NE(commands.error("analyze_modularity", {{"request", {{"files", {1}}, {"config", default_config_json()}}}})
                .find("expected a string"),
            std::string::npos);
  // A single string is not taken as a list of one root.
  EXPECT_NE(
      commands.error("analyze_modularity_dirs", {{"request", {{"roots", "src"}, {"config", default_config_json()}}}})
          .find("invalid type"),
      std::string::npos);
  // Wraps a list in itself 200 times. However deep the request goes, the answer must be an
  // ordinary refusal. Json::array makes each wrap a list explicitly, since a braced initialiser
  // could be taken for a plain copy.
  Json deep = Json::array();
  for (int i = 0; i < 200; ++i) deep = Json::array({deep});
  EXPECT_NE(commands.error("analyze_modularity", {{"request", deep}}).find("invalid"), std::string::npos);
}

TEST_F(AnalysisCommands, ProjectRootIsTheWorkingDirectory) {
  auto e = commands.ok_json("get_modularity_project_root");
  // The answer is the src-vessa folder inside the project, while roots such as "src" in the
  // directory runs are found beside it.
  EXPECT_EQ(e["data"], project.path("src-vessa"));
}

// madge as scripts/install-deps installs it.
std::optional<fs::path> madge_cli() {
  // HALVO_MADGE_DIR wins over the cache under HOME. With neither set, base stays empty.
  const char* dir = std::getenv("HALVO_MADGE_DIR");
  const char* home = std::getenv("HOME");
  fs::path base = dir ? fs::path(dir) : home ? fs::path(home) / ".cache/halvo/madge" : fs::path();
  auto cli = base / "node_modules/madge/bin/cli.js";
  // The empty check matters because cli would then be a relative path, and a node_modules in the
  // current directory could be picked up by chance.
  if (base.empty() || !fs::exists(cli)) return std::nullopt;
  return cli;
}

// madge's graph of the project's folder src as --json prints it: each file's imports.
std::expected<Json, std::string> madge_graph(const fs::path& cli, const Project& project,
                                             const std::string& extensions) {
  // Runs in the project root, so that "src" and "tsconfig.json" both resolve there. The names
  // madge prints are relative to src, not to the root, and callers have to allow for that when
  // they compare.
  auto run = process::system_runner().run(
      {.program = "node",
       .args = {cli.string(), "src", "--extensions", extensions, "--ts-config", "tsconfig.json", "--json"},
       .cwd = project.root(),
       .timeout = std::chrono::minutes(2)});
  // Two failures share this exit. If node could not be run, the text is the runner's error; if it
  // ran and failed, it is what madge wrote to its error stream.
  if (!run || !run->success()) return std::unexpected(run ? run->err : run.error().text());
  return Json::parse(run->out);
}

// A project written with double quotes, as most are: every import that madge follows
// is a dependency of the directory run too, the same number of them.
TEST(AnalysisAgainstMadge, DoubleQuotedImportsAreDependencies) {
  auto cli = madge_cli();
  if (!cli || !process::find_program("node")) GTEST_SKIP() << "madge is not installed (scripts/install-deps)";
  Project project("src-vessa");
  project.write("tsconfig.json", R"({"compilerOptions":{"module":"esnext","moduleResolution":"node"}})");
  // main.ts has three imports, one of them for its side effect only. With one each from a.ts,
  // lib/b.ts and side.ts that makes 6 edges. side.ts goes up and back down through "../src/a", so
  // the path must be normalised before it matches a file.
  project.write("src/main.ts", "import { a } from \"./a\";\nimport { b } from \"./lib/b\";\nimport \"./side\";\n");
  project.write("src/a.ts", "import { b } from \"./lib/b\";\nexport const a = b;\n");
  project.write("src/lib/b.ts", "import { c } from './c';\nexport const b = c;\n");
  project.write("src/lib/c.ts", "export const c = 1;\n");
  project.write("src/side.ts", "import { a } from \"../src/a\";\nconsole.log(a);\n");

  auto graph = madge_graph(*cli, project, "ts");
  ASSERT_THAT(graph, IsOk());
  std::size_t madge_edges = 0;
  for (auto& [file, deps] : graph->items()) madge_edges += deps.size();
  // Checks madge's count before ours is compared with it. If madge had resolved nothing, two zeros
  // would agree and prove nothing.
  ASSERT_EQ(madge_edges, 6u) << *graph;

  // The harness registers just the modularity commands, which is enough for a directory run.
  test::CommandHarness commands{register_modularity_commands};
  auto e = commands.ok_json("analyze_modularity_dirs",
                            {{"request", {{"roots", {"src"}}, {"config", default_config_json()}}}});
  ASSERT_EQ(e["success"], true) << e;
  std::size_t ours = 0;
  // Adds up the dependencies of each file, so this compares totals only; the tests below compare
  // the edges themselves.
  for (const auto& f : e["data"]["_dir"]["files"]) ours += f["dependencies"].size();
  EXPECT_EQ(ours, madge_edges);
}

// Small trees of each style (CommonJS, ES modules, TypeScript re-exports,
// statements over several lines, folder specifiers, look-alikes in comments
// and strings): the directory run's edges are madge's, file by file.
TEST(AnalysisAgainstMadge, EveryImportFormGivesMadgesEdges) {
  auto cli = madge_cli();
  if (!cli || !process::find_program("node")) GTEST_SKIP() << "madge is not installed (scripts/install-deps)";
  Project project("src-vessa");
  project.write("tsconfig.json", R"({"compilerOptions":{"module":"esnext","moduleResolution":"node"}})");
  // These are the texts of the files that are only imported. They have no imports of their own, so
  // each edge starts in one of the main files or in mixed.js.
  const std::string cjs = "module.exports = 1;\n", esm = "export const v = 1;\n";
  // Real and apparent requires side by side. Those in comments, the plain string and the regular
  // expression are not code. The template literal holds both kinds: its text only looks like a
  // require, while the part inside ${ } is code and names ./c. A path joined with a variable
  // cannot be resolved from the source. '.' and '..' name folders, which lead to their index
  // files.
  project.write("src/cjs/main.js",
                "#!/usr/bin/env node\n'use strict';\n// require('./never')\n/* const z = require(\"./never\"); */\n"
                "const a = require(\"./a\"), b = require('./b');\nvar s = \"require('./never')\";\n"
                "var t = `require(\"./never\") ${ require(`./c`) } // not a comment`;\n"
                "var re = /require\\('.\\/never'\\)/g;\nconst { x } = require(\n  \"./d\"\n);\n"
                "const here = require('.');\nconst up = require('..');\nconst dyn = require('./' + name);\n"
                "const lazy = () => import('./e');\nobj.require('./never');\n"
                "module.exports = { a, b: () => require('./f') };\n");
  // never.js exists on purpose. If it did not, a look-alike taken for an import would be dropped
  // as unresolved, and the mistake would not show as an extra edge.
  for (auto n : {"a", "b", "c", "d", "e", "f", "never", "index"}) project.write("src/cjs/" + std::string(n) + ".js", cjs);
  project.write("src/index.js", cjs);
  // The module forms: an import over several lines, a default together with a namespace, a bare
  // import, three kinds of re-export and a dynamic import. The import inside the template literal
  // is text, not code.
  project.write("src/esm/main.js",
                "import {\n  a,\n  b as bee,\n} from './a';\nimport def, * as ns from \"./b\";\nimport './side';\n"
                "export { c } from './c';\nexport * from \"./d\";\nexport * as ee from './e';\n"
                "const r = require('./never');\nconst lazy = import('./lazy');\n"
                "const t = `import x from './never'`;\n// import y from './never'\nexport const k = 1;\n");
  // Both styles in one file, the require first, to compare how the two tools treat a file that
  // does not keep to one.
  project.write("src/esm/mixed.js", "const first = require('./a');\nimport b from './b';\n");
  for (auto n : {"a", "b", "c", "d", "e", "side", "lazy", "never"}) project.write("src/esm/" + std::string(n) + ".js", esm);
  // TypeScript adds type-only imports and exports, import = require, and import() used inside a
  // type. './k.js' has two candidates, k.ts and k.js, and TypeScript reads a .js specifier as
  // naming the .ts source first.
  project.write("src/ts/main.ts",
                "import type { A } from './a';\nimport { B } from \"./b\";\nexport type { C } from './c';\n"
                "export * from './d';\nimport e = require('./e');\nconst f = require('./never');\n"
                "type G = typeof import('./g');\nconst h = import('./h');\nimport {\n  i1,\n  i2\n} from '..';\n"
                "import j from '.';\nimport k from './k.js';\n");
  for (auto n : {"a", "b", "c", "d", "e", "g", "h", "k", "never", "index"})
    project.write("src/ts/" + std::string(n) + ".ts", esm);
  project.write("src/ts/k.js", cjs);
  // With src/index.js written above, the folder src now has two index files, so '..' also tests
  // which extension is preferred.
  project.write("src/index.ts", esm);
  project.write("src.ts", esm);  // ".." from src/ts is the folder src, not this file

  auto graph = madge_graph(*cli, project, "ts,tsx,js,jsx");
  ASSERT_THAT(graph, IsOk());
  std::set<std::pair<std::string, std::string>> theirs, ours;
  // madge's names are relative to src, so the prefix brings them to the same base as ours, the
  // project root.
  for (auto& [file, deps] : graph->items())
    for (const auto& d : deps) theirs.emplace("src/" + file, "src/" + d.get<std::string>());
  // A check on the trees and on madge's run: a shorter list would mean that some form was not
  // followed and the comparison had lost part of its point.
  ASSERT_EQ(theirs.size(), 25u);

  test::CommandHarness commands{register_modularity_commands};
  auto e = commands.ok_json("analyze_modularity_dirs",
                            {{"request", {{"roots", {"src"}}, {"config", default_config_json()}}}});
  ASSERT_EQ(e["success"], true) << e;
  auto relative = [&](const std::string& p) { return fs::path(p).lexically_relative(project.root()).string(); };
  // Both sides are sets of (importer, imported) pairs, so the order of files does not matter and a
  // repeated import counts once.
  for (const auto& f : e["data"]["_dir"]["files"])
    for (const auto& d : f["dependencies"]) ours.emplace(relative(f["path"]), relative(d));
  EXPECT_EQ(ours, theirs);
}

// Small trees of declaration files, TypeScript's forms of a specifier, and Node's
// built-in modules and other packages beside project files of the same names, each
// in a folder of its own under src, all in one madge run: per tree, the directory
// run's edges are madge's.
TEST(AnalysisAgainstMadge, DeclarationFilesAndBuiltInModulesResolveAsMadgeResolvesThem) {
  auto cli = madge_cli();
  if (!cli || !process::find_program("node")) GTEST_SKIP() << "madge is not installed (scripts/install-deps)";
  // The name is also the tree's folder under src and the key its edges are grouped by, so names
  // must differ and hold no slash.
  struct Tree {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // path in the tree's folder, text
    std::size_t edges;  // madge's, a check on the tree itself
  };
  const std::string decl = "export declare const v: number;\n", esm = "export const v = 1;\n",
                    cjs = "module.exports = 1;\n";
  // Most trees import a name with several candidates and expect one edge per import. In
  // typescript-forms-in-order, ten imports, b to k, give 10 edges, each to the preferred
  // candidate. The built-in and package trees work the other way: files named like the modules sit
  // nearby and must not be taken. In package-names-in-typescript only './plugins/esbuild' and the
  // "@/" path name project files, so ten statements leave 2 edges.
  const std::vector<Tree> trees{
      {"declaration-to-declaration",
       {{"a.d.ts", "import type { X } from './b.js';\nexport declare function f(): import('./c').C;\n"},
        {"b.d.ts", "export type X = 1;\n"},
        {"c.d.ts", "export type C = 2;\n"}},
       2},
      {"declaration-before-javascript", {{"a.ts", "import { v } from './c.js';\n"}, {"c.js", cjs}, {"c.d.ts", decl}}, 1},
      {"declaration-alone", {{"a.ts", "import { v } from './c';\n"}, {"c.d.ts", decl}}, 1},
      {"typescript-forms-in-order",
       {{"a.ts",
         "import './b';\nimport './c';\nimport './d';\nimport './e';\nimport './f';\nimport './g.jsx';\n"
         "import './h.css';\nimport './i.js';\nimport './j.d.ts';\nimport './k.ts';\n"},
        {"b.ts", esm},        {"b.tsx", esm},       {"b.d.ts", decl},  // .ts first
        {"c.tsx", esm},       {"c.d.ts", decl},                        // then .tsx
        {"d.d.ts", decl},     {"d/index.ts", esm},                     // a file before a folder
        {"e.js", cjs},        {"e/index.ts", esm},                     // TypeScript forms before JavaScript
        {"f.js", cjs},        {"f/index.d.ts", decl},
        {"g.tsx", esm},       {"g.jsx", cjs},       {"g.d.ts", decl},
        {"h.d.css.ts", decl}, {"h.css.ts", esm},                       // a style sheet's declaration
        {"i.js", cjs},                                                 // JavaScript where nothing else is
        {"j.ts", esm},        {"j.d.ts", decl},
        {"k.tsx", esm},       {"k.d.ts", decl}},
       10},
      {"folder-of-declarations",
       {{"x/main.ts", "import '.';\nimport '..';\n"}, {"x/index.d.ts", decl}, {"index.js", cjs}, {"x.ts", esm}},
       2},
      {"javascript-takes-no-declaration", {{"a.js", "require('./c');\n"}, {"c.d.ts", decl}}, 0},
      {"node-built-ins-in-javascript",
       {{"a.js", "const u = require('util');\nconst e = require(\"node:events\");\nconst f = require('fs/promises');\n"
                 "const s = require('string_decoder');\nconst t = require('node:test');\nconst b = require('./b');\n"},
        {"util.js", cjs}, {"events.js", cjs}, {"fs/promises.js", cjs}, {"string_decoder.js", cjs}, {"test.js", cjs},
        {"b.js", cjs}},
       1},
      {"node-built-ins-in-typescript",
       {{"a.ts", "import { EventEmitter } from \"events\";\nimport * as w from 'node:worker_threads';\n"
                 "import { Readable } from 'stream';\nimport { b } from './b';\n"},
        {"events.ts", esm}, {"worker_threads.ts", esm}, {"stream/index.ts", esm}, {"b.ts", esm}},
       1},
      // Package names as a project like vite's imports them, beside its own files of those names;
      // the same files by a relative and by an "@/" path.
      {"package-names-in-typescript",
       {{"node/server.ts",
         "import type * as esbuild from 'esbuild';\nimport postcss from \"postcss\";\nimport connect from 'connect';\n"
         "import { watch } from 'chokidar';\nimport { WebSocketServer } from 'ws';\nimport fp from 'lodash/fp';\n"
         "import { x } from '@scope/pkg';\nexport type { Loader } from 'esbuild';\n"
         "import type { Plugin } from './plugins/esbuild';\n"
         "import { s } from '@/package-names-in-typescript/types/ws';\n"},
        {"node/plugins/esbuild.ts", esm}, {"node/plugins/postcss.ts", esm}, {"node/__tests_dts__/connect.ts", esm},
        {"types/chokidar.d.ts", decl}, {"types/ws.ts", esm}, {"node/ws.ts", esm}, {"node/lodash/fp.ts", esm},
        {"node/@scope/pkg.ts", esm}, {"esbuild.ts", esm}},
       2},
      {"package-names-in-javascript",
       {{"cli.js", "const esbuild = require('esbuild');\nconst p = require('postcss/lib/parser');\n"
                   "const ws = require(\"ws\");\nconst b = require('./plugins/esbuild');\n"},
        {"esbuild.js", cjs}, {"postcss/lib/parser.js", cjs}, {"plugins/ws.js", cjs}, {"plugins/esbuild.js", cjs}},
       1},
  };
  Project project("src-vessa");
  // "@/" stands for the folder src, as a project's alias does.
  project.write("tsconfig.json",
                R"({"compilerOptions":{"module":"esnext","moduleResolution":"node","paths":{"@/*":["./src/*"]}}})");
  // Each tree goes into its own folder, so one run of madge serves them all and equal file names
  // in different trees do not collide.
  for (const auto& tree : trees)
    for (const auto& [path, text] : tree.files) project.write("src/" + tree.name + "/" + path, text);

  auto graph = madge_graph(*cli, project, "ts,tsx,js,jsx");
  ASSERT_THAT(graph, IsOk());
  using Edges = std::set<std::pair<std::string, std::string>>;
  std::map<std::string, Edges> theirs, ours;  // by tree
  // Takes the part before the first slash, so paths have to be relative to src; from the project
  // root each would begin with "src" and all trees would fall together.
  auto tree_of = [](const std::string& relative) { return relative.substr(0, relative.find('/')); };
  for (const auto& [file, deps] : graph->items())
    for (const auto& d : deps) theirs[tree_of(file)].emplace(file, d.get<std::string>());

  test::CommandHarness commands{register_modularity_commands};
  auto e = commands.ok_json("analyze_modularity_dirs",
                            {{"request", {{"roots", {"src"}}, {"config", default_config_json()}}}});
  ASSERT_EQ(e["success"], true) << e;
  // Relative to src here, unlike the test above, so that madge's names can be used as they are.
  auto relative = [&](const std::string& p) {
    return fs::path(p).lexically_relative(project.root() / "src").string();
  };
  for (const auto& f : e["data"]["_dir"]["files"])
    for (const auto& d : f["dependencies"]) ours[tree_of(relative(f["path"]))].emplace(relative(f["path"]), relative(d));
  for (const auto& tree : trees) {
    // Indexing the map gives an empty set for a tree without edges, which is right for
    // javascript-takes-no-declaration with its 0. The check does not stop the test, so one wrong
    // tree does not hide the results of the others.
    EXPECT_EQ(theirs[tree.name].size(), tree.edges) << tree.name;
    EXPECT_EQ(ours[tree.name], theirs[tree.name]) << tree.name;
  }
}

}  // namespace
}  // namespace halvo::modularity
