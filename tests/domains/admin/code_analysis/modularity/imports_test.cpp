// Coupling and cohesion from word patterns, and import lines resolved to the
// run's files by path rules.
#include "domains/admin/code_analysis/modularity/services/imports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace halvo::modularity {
namespace {

using Files = std::vector<std::string>;

// The dependencies of files[self] for `text`.
Files deps(const Files& files, std::size_t self, const std::string& text, const std::string& language = "typescript") {
  return ImportResolver(files).resolve_imports(text, language, self);
}

TEST(Imports, ScoresCountPatternsAnywhere) {
  auto py = coupling_and_cohesion(
      "import os\nimport sys\nimport json\nfrom models import thing\n"
      "def a():\ndef b():\ndef c():\ndef d():\n",
      "python");
  EXPECT_DOUBLE_EQ(py.coupling, 0.9);  // 4 "import ", 1 "from ", 4 "def "
  EXPECT_DOUBLE_EQ(py.cohesion, 0.8);
  std::string go;
  for (int i = 0; i < 11; ++i) go += "import x\n";
  EXPECT_EQ(coupling_and_cohesion(go, "go").coupling, 1.0);
  EXPECT_EQ(coupling_and_cohesion("", "typescript").coupling, 0.0);
  EXPECT_EQ(coupling_and_cohesion("# x", "json").cohesion, 0.0);
  EXPECT_DOUBLE_EQ(coupling_and_cohesion("myrequire(x)", "javascript").coupling, 0.1);
}

TEST(Imports, TargetsAreCutFromQuotedLines) {
  struct Case {
    std::string line, language, target;
  };
  const Case cases[] = {
      {"import { a } from './a';", "typescript", "./a"},
      {"import { a } from \"./a\";", "typescript", "./a"},
      {"import \"./side-effect\";", "javascript", "./side-effect"},
      {"import { a } from \"./it's\";", "typescript", "./it's"},
      {"import { a } from \"./a\"; // see 'b'", "typescript", "./a"},
      {"import { from } from './x';", "typescript", "./x"},
      {"require(\"./y\")", "javascript", "./y"},
      {"import { a } from \"./open", "typescript", ""},
      {"import './side-effect';", "typescript", "./side-effect"},
      {"import {", "typescript", ""},
      {"require('./x')", "javascript", "./x"},
      {"const x = require('./x')", "javascript", "./x"},
      {"export * from './y';", "typescript", "./y"},
      {"const a = require('./a'); // require('./b')", "javascript", "./a"},
      {"import os, sys", "python", "os,"},
      {"from pkg.mod import y", "python", "pkg.mod"},
      {"use crate::a;", "rust", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(import_target(c.line, c.language), c.target) << c.line;
}

TEST(Imports, RelativeTargetsResolveByPathRules) {
  const Files files{"/p/src/a.ts", "/p/src/b.ts", "/p/src/lib/index.tsx", "/p/other/b.ts", "/p/src/c.js"};
  EXPECT_EQ(deps(files, 0, "import { b } from './b';"), Files{"/p/src/b.ts"});
  EXPECT_EQ(deps(files, 0, "import x from './lib';"), Files{"/p/src/lib/index.tsx"});
  EXPECT_EQ(deps(files, 0, "import y from '../other/b';\nimport z from './c.js';"),
            (Files{"/p/other/b.ts", "/p/src/c.js"}));
  // Two lines, two entries; a missing file, a file of the wrong kind and the file itself give none.
  EXPECT_EQ(deps(files, 0, "import './b'\nimport './b'\nimport './missing'\nimport './a'"),
            (Files{"/p/src/b.ts", "/p/src/b.ts"}));
  EXPECT_TRUE(deps({"/p/a.ts", "/p/b.vue", "/p/c.py"}, 0, "import './b.vue'\nimport './c.py'").empty());
  // Relative paths and backslashes in the list compare after folding.
  EXPECT_EQ(deps({"src\\a.ts", "src/./x/../b.ts"}, 0, "import './b'"), Files{"src/./x/../b.ts"});
}

// "." and ".." name folders; the importing file's language orders the forms.
TEST(Imports, FolderSpecifiersAndTheImportersForms) {
  const Files files{"/p/src/a/b/main.ts", "/p/src/a/b/main.js", "/p/src/a/b/index.ts", "/p/src/a/b/index.js",
                    "/p/src/a.ts",        "/p/src/a/index.ts",  "/p/src/a/index.js",  "/p/src/a/b/k.ts",
                    "/p/src/a/b/k.js",    "/p/src/a/b/n.js",    "/p/src/a/b/n/index.ts"};
  // TypeScript: a folder's index (a.ts stands beside the folder a), "k.js" as the k.ts it is compiled from.
  EXPECT_EQ(deps(files, 0, "import x from '.';\nimport y from '..';\nimport './k.js';\nimport './n/';"),
            (Files{"/p/src/a/b/index.ts", "/p/src/a/index.ts", "/p/src/a/b/k.ts", "/p/src/a/b/n/index.ts"}));
  // JavaScript: the JavaScript forms first, a file before a folder's index.
  EXPECT_EQ(deps(files, 1, "require('.');\nrequire('..');\nrequire('./k');\nrequire('./n/');", "javascript"),
            (Files{"/p/src/a/b/index.js", "/p/src/a/index.js", "/p/src/a/b/k.js", "/p/src/a/b/n.js"}));
  EXPECT_EQ(deps({"/p/x/main.js", "/p/x.ts"}, 0, "require('.');\nrequire('..');", "javascript"), Files{"/p/x.ts"});
  // Never the file itself: "." from an index file.
  EXPECT_TRUE(deps(files, 2, "import '.';").empty());
}

// A TypeScript file's specifier takes its TypeScript and declaration forms before its
// JavaScript ones, declaration files import as any other TypeScript file does, and the
// names of Node's built-in modules never stand for project files.
TEST(Imports, DeclarationFilesAndNodeBuiltIns) {
  const Files files{"/p/a.d.ts", "/p/b.d.ts", "/p/c.js",        "/p/c.d.ts",   "/p/d/index.d.ts", "/p/d.js",
                    "/p/e.ts",   "/p/e.tsx", "/p/util.js",      "/p/events.ts", "/p/fs/promises.js",
                    "/p/main.js", "/p/x.d.css.ts", "/p/test.js",  "/p/main.ts"};
  EXPECT_EQ(deps(files, 0, "import type { B } from './b.js';\nexport declare const c: import('./c').C;\n"),
            (Files{"/p/b.d.ts", "/p/c.d.ts"}));
  EXPECT_EQ(deps(files, 14, "import './c.js';\nimport './d';\nimport './e.jsx';\nimport './x.css';"),
            (Files{"/p/c.d.ts", "/p/d/index.d.ts", "/p/e.tsx", "/p/x.d.css.ts"}));
  EXPECT_EQ(deps(files, 11, "require('./c');\nrequire('./b');", "javascript"), Files{"/p/c.js"});
  EXPECT_TRUE(deps(files, 14, "import 'events';\nimport 'node:util';\nimport 'fs/promises';").empty());
  EXPECT_EQ(deps(files, 11,
                 "require('util');\nrequire('node:events');\nrequire('fs/promises');\nrequire('node:test');\n"
                 "require('./test');",
                 "javascript"),
            Files{"/p/test.js"});  // the project's own file only where it is asked for by its path
}

// A bare specifier names a package, whatever project file bears its name: in a folder of
// its own, in a deeper one, beside the importer, for a deep or a scoped name, from either
// language. The same files asked for by a relative or an "@/" path are found.
TEST(Imports, BareNamesNeverStandForProjectFiles) {
  const Files files{"/p/src/node/server.ts",         "/p/src/node/plugins/esbuild.ts", "/p/src/node/plugins/postcss.ts",
                    "/p/src/node/__tests_dts__/connect.ts", "/p/src/types/chokidar.d.ts", "/p/src/types/ws.ts",
                    "/p/src/node/ws.ts",             "/p/src/lodash/fp.ts",            "/p/src/@scope/pkg.ts",
                    "/p/src/node/cli.js",            "/p/src/node/esbuild.js"};
  const struct {
    const char* text;
    std::size_t self;
    const char* language;
    Files want;
  } cases[] = {
      {"import type * as esbuild from 'esbuild';", 0, "typescript", {}},
      {"import postcss from \"postcss\";\nimport connect from 'connect';\nimport { watch } from 'chokidar';", 0,
       "typescript", {}},
      {"import { WebSocketServer } from 'ws';", 0, "typescript", {}},  // beside the importer too
      {"import fp from 'lodash/fp';\nimport { x } from '@scope/pkg';\nexport * from 'esbuild';", 0, "typescript", {}},
      {"const esbuild = require('esbuild');\nconst ws = require('ws');", 9, "javascript", {}},
      {"import type { Plugin } from './plugins/esbuild';\nimport { ws } from './ws';", 0, "typescript",
       {"/p/src/node/plugins/esbuild.ts", "/p/src/node/ws.ts"}},
      {"import type { FSWatcher } from '@/types/chokidar';\nimport fp from '@/lodash/fp';", 0, "typescript",
       {"/p/src/types/chokidar.d.ts", "/p/src/lodash/fp.ts"}},
      {"const esbuild = require('./esbuild');", 9, "javascript", {"/p/src/node/esbuild.js"}},
      {"import { ws } from '/p/src/types/ws';", 0, "typescript", {"/p/src/types/ws.ts"}},
  };
  for (const auto& c : cases) EXPECT_EQ(deps(files, c.self, c.text, c.language), c.want) << c.text;
}

TEST(Imports, AliasNamesMatchWholeTrailingComponents) {
  const Files files{"/p/src/components/ButtonGroup.tsx", "/p/src/components/Button.tsx", "/p/src/App.tsx",
                    "/p/src/utils.ts"};
  EXPECT_EQ(deps(files, 2, "import Button from '@/components/Button';"), Files{"/p/src/components/Button.tsx"});
  EXPECT_EQ(deps(files, 2, "import u from '@/utils';"), Files{"/p/src/utils.ts"});
  EXPECT_TRUE(deps(files, 3, "import u from '@/utils';").empty());  // never its own dependency
  // Outside packages are dropped even when a project file carries their name.
  EXPECT_TRUE(deps({"/p/a.ts", "/p/path.ts", "/p/react.ts"}, 0,
                   "import p from 'path';\nimport r from 'react';\nimport s from '@scope/pkg';")
                  .empty());
  // Of two candidates, the one nearer to the importing file.
  EXPECT_EQ(deps({"/x/src/components/Button.tsx", "/p/src/components/Button.tsx", "/p/src/App.tsx"}, 2,
                 "import B from '@/components/Button'"),
            Files{"/p/src/components/Button.tsx"});
}

TEST(Imports, PythonModulesResolveToModulesAndPackages) {
  const Files files{"/p/app/main.py", "/p/app/util.py", "/p/app/pkg/__init__.py", "/p/app/pkg/mod.py",
                    "/p/json.py"};
  EXPECT_EQ(deps(files, 0, "import util\nfrom pkg.mod import f\nimport pkg\nimport json", "python"),
            (Files{"/p/app/util.py", "/p/app/pkg/mod.py", "/p/app/pkg/__init__.py"}));
  EXPECT_EQ(deps(files, 3, "from . import x\nfrom ..util import g", "python"),
            (Files{"/p/app/pkg/__init__.py", "/p/app/util.py"}));
  EXPECT_TRUE(deps(files, 0, "import os, sys", "python").empty());
}

TEST(Imports, LexicalNormalisation) {
  EXPECT_EQ(normalize_lexically("/a/./b/../c"), "/a/c");
  EXPECT_EQ(normalize_lexically("../a//b"), "../a/b");
  EXPECT_EQ(normalize_lexically("/../a"), "/a");
  EXPECT_EQ(normalize_lexically("a\\b"), "a/b");
}

// The one-pass normalisation gives what splitting at "/" and joining the kept
// components gives, for every path of up to five pieces from "", ".", "..",
// "a", "b" with "/" and "\\" between them, relative and absolute.
TEST(Imports, LexicalNormalisationMatchesSplitAndJoin) {
  auto split_and_join = [](std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    bool absolute = p.starts_with('/');
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
      auto end = p.find('/', at);
      std::string piece = p.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (piece == "..") {
        if (!parts.empty() && parts.back() != "..")
          parts.pop_back();
        else if (!absolute)
          parts.push_back(piece);
      } else if (!piece.empty() && piece != ".") {
        parts.push_back(piece);
      }
      if (end == std::string::npos) break;
      at = end + 1;
    }
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? "/" : "") + parts[i];
    return absolute ? "/" + joined : joined;
  };
  const std::vector<std::string> pieces{"", ".", "..", "a", "bc"};
  std::vector<std::string> paths{""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const auto& p : paths)
      for (const auto& piece : pieces) {
        if (p.empty() && length == 1) longer.push_back(piece);
        if (!p.empty() || length > 1) {
          longer.push_back(p + "/" + piece);
          if (length % 2 == 0) longer.push_back(p + "\\" + piece);
        }
      }
    paths = std::move(longer);
    for (const auto& p : paths) {
      ASSERT_EQ(normalize_lexically(p), split_and_join(p)) << p;
      ASSERT_EQ(normalize_lexically("/" + p), split_and_join("/" + p)) << "/" + p;
    }
  }
}

// Alias targets are looked up in a table of path endings: the file
// chosen is the one a scan of every file gives (a whole-component ending, the
// longest folder prefix shared with the importer, the first of equals), here
// on many files that share names across folders.
TEST(Imports, EndingTableChoosesAsAScanOfEveryFile) {
  Files files;
  for (int i = 0; i < 60; ++i) {
    std::string folder = i % 3 == 0 ? "/p/src/" : i % 3 == 1 ? "/p/src/feature" + std::to_string(i % 7) + "/" : "/q/";
    files.push_back(folder + (i % 4 == 0 ? "index.ts" : "util" + std::to_string(i % 5) + ".ts"));
    files.push_back(folder + "components/util" + std::to_string(i % 5) + "/index.tsx");
    files.push_back(folder + "pkg/mod" + std::to_string(i % 3) + ".py");
  }
  files.push_back("src/util1.ts");  // a whole path that is itself an ending
  auto scan = [&](const std::string& tail, std::size_t self) -> Files {
    std::optional<std::size_t> best;
    std::size_t best_prefix = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto& p = files[i];
      if (i == self || !(p == tail || (p.ends_with("/" + tail)))) continue;
      std::size_t shared = 0;
      while (shared < p.size() && shared < files[self].size() && p[shared] == files[self][shared]) ++shared;
      if (!best || shared > best_prefix) best = i, best_prefix = shared;
    }
    return best ? Files{files[*best]} : Files{};
  };
  // Each asked for as "@/" and the tail, which stands for "src/" and the tail.
  const std::vector<std::string> script_tails{"util1", "util3", "components/util2", "feature3/util1", "index",
                                              "feature5/index", "nothing", "feature2/components/util4"};
  std::size_t found = 0;
  for (std::size_t self = 0; self < files.size(); self += 7) {
    for (const auto& t : script_tails) {
      Files want;
      const std::string b = "src/" + t;
      for (const std::string& form : {b + ".ts", b + ".tsx", b + ".d.ts", b + "/index.ts", b + "/index.tsx",
                                      b + "/index.d.ts", b + ".js", b + ".jsx", b + "/index.js", b + "/index.jsx"}) {
        want = scan(form, self);
        if (!want.empty()) break;
      }
      found += !want.empty();
      EXPECT_EQ(deps(files, self, "import x from '@/" + t + "';"), want) << t << " from " << files[self];
    }
    for (const std::string m : {"pkg.mod1", "mod2", "src.pkg.mod0"}) {
      std::string base = m;
      std::replace(base.begin(), base.end(), '.', '/');
      Files want = scan(base + ".py", self);
      if (want.empty()) want = scan(base + "/__init__.py", self);
      EXPECT_EQ(deps(files, self, "import " + m, "python"), want) << m << " from " << files[self];
    }
  }
  EXPECT_GT(found, 40u);
}

}  // namespace
}  // namespace halvo::modularity
