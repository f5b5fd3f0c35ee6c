// The specifiers read out of JavaScript and TypeScript texts: every static
// import form over any line breaks, nothing from comments, strings, template
// literals or regular expressions, and a JavaScript file's requires or imports
// by the kind of module it is.
#include "domains/admin/code_analysis/modularity/services/script_specifiers.h"

#include <gtest/gtest.h>

namespace halvo::modularity {
namespace {

using List = std::vector<std::string>;

// One row of a table. The name only labels a failure, while the language selects the rules: a
// plain require yields a specifier in a JavaScript text and none in a TypeScript one.
struct Case {
  const char* name;
  std::string language, text;
  // Compared as a whole vector, so order and repeats count as well as the names. An empty list
  // says that nothing may be read.
  List want;
};

// An export counts only when a "from" follows it: "export { local }" and "export const k = 1" add
// nothing to the four re-exports before them. In "import from from 'f'" the first "from" is the
// bound name and the second the keyword. The TypeScript row's "import c = require('./c')" is an
// import form of its own, so it is read there.
TEST(ScriptSpecifiers, EveryImportForm) {
  const Case cases[] = {
      {"commonjs declarations", "javascript",
       "const x = require(\"./x\");\nvar a_1 = require('./a'), b = require(`./b`);\nrequire('./side');\n",
       {"./x", "./a", "./b", "./side"}},
      {"require over lines", "javascript", "const {\n  y,\n} = require(\n  './y'\n);\nmodule.exports = y;\n", {"./y"}},
      {"require inside expressions", "javascript",
       "module.exports = { a: require('./a'), b: () => require('./b').b };\nif (x) require('./c');\n",
       {"./a", "./b", "./c"}},
      {"es imports", "javascript",
       "import {\n  a,\n  b as c,\n} from './c';\nimport d, * as e from \"./d\";\nimport './side';\nimport from from 'f';\n",
       {"./c", "./d", "./side", "f"}},
      {"es re-exports", "javascript",
       "export { x } from './x';\nexport * from \"./y\";\nexport * as z from './z';\nexport {\n  w\n}\nfrom './w';\n"
       "const local = 1;\nexport { local };\nexport const k = 1;\n",
       {"./x", "./y", "./z", "./w"}},
      {"import calls", "javascript", "const a = import('./a');\nconst b = await import(\n  \"./b\"\n);\n", {"./a", "./b"}},
      {"typescript forms", "typescript",
       "import type { A } from './a';\nexport type { B } from './b';\nimport c = require('./c');\n"
       "type D = typeof import('./d');\nexport * from './e';\n",
       {"./a", "./b", "./c", "./d", "./e"}},
      {"escapes undone", "javascript", "require('./it\\'s');\n", {"./it's"}},
  };
  for (const auto& c : cases) EXPECT_EQ(script_specifiers(c.text, c.language), c.want) << c.name;
}

// Specifiers that must not be read are spelled "./no", mostly beside real ones that must be. A row
// therefore fails both when a decoy is taken and when the reader loses its place and misses what
// comes after it.
TEST(ScriptSpecifiers, NothingFromCommentsStringsOrNonLiterals) {
  // The quote rows check recovery: the quotes in the class of /["']/ and the apostrophe in "Don't"
  // must not open a string that swallows the next import. The slashes in "x / 2 / 3" are
  // divisions, not a regular expression. A template argument gives its text up to the first
  // substitution, so `./b/${...}/c` gives "./b/", but `${name}` has no such text and
  // `./no/${name}` + x is an expression, so both give nothing.
  const Case cases[] = {
      {"comments", "javascript",
       "// require('./no')\n/* import x from './no'\n   require(\"./no\") */\nconst a = require('./a'); // require('./no')\n",
       {"./a"}},
      {"strings and templates", "javascript",
       "var s = \"require('./no')\";\nvar t = `import x from './no'\n require('./no')`;\nrequire('./a');\n", {"./a"}},
      {"code inside a template's substitution", "javascript",
       "var t = `${require('./a')} and ${`${require(`./b`)}`}`; // `\nrequire('./c');\n", {"./a", "./b", "./c"}},
      {"regular expressions", "javascript",
       "var r = /require\\('[^']*'\\)/g; var q = x / 2 / 3;\nconst a = require('./a');\n", {"./a"}},
      {"a quote in a regular expression's class", "javascript", "var r = /[\"']/;\nrequire('./a');\n", {"./a"}},
      {"members, declarations and keys", "javascript",
       "obj.require('./no');\nthis.import('./no');\nfunction require(p) {}\nconst o = { require: 1, import: 2 };\n"
       "require('./a');\n",
       {"./a"}},
      {"non-literal arguments", "javascript",
       "require('./no' + name);\nrequire(name);\nrequire(`${name}`) + require(`./no/${name}` + x);\nrequire('./a');\n",
       {"./a"}},
      {"a template's text before its first substitution", "javascript",
       "require(`./b/${`${x}`}/c`);\nrequire('./a');\n", {"./b/", "./a"}},
      {"an apostrophe in JSX text", "javascript",
       "import A from './a';\nconst v = <p>Don't</p>;\nimport B from './b';\n", {"./a", "./b"}},
      {"import.meta", "javascript", "const u = import.meta.url;\nimport x from './x';\n", {"./x"}},
      {"a plain require in TypeScript", "typescript", "const a = require('./a');\nimport b from './b';\n", {"./b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(script_specifiers(c.text, c.language), c.want) << c.name;
}

// A JavaScript file is an ES module or a CommonJS one by its first module
// construct; only that kind's imports are read.
TEST(ScriptSpecifiers, JavaScriptModuleKind) {
  // "exports.x = 1" settles the file as CommonJS, so the import call after it is dropped and the
  // require kept. With the import call first it is the other way round. A leading export settles
  // the kind without giving a specifier, which is why that list is empty. An AMD define gives
  // nothing, not even for the require inside its function.
  const Case cases[] = {
      {"es module", "javascript", "import a from './a';\nconst b = require('./b');\n", {"./a"}},
      {"export first", "javascript", "export const x = 1;\nconst b = require('./b');\n", {}},
      {"commonjs", "javascript", "const a = require('./a');\nimport b from './b';\n", {"./a"}},
      {"assignment to exports first", "javascript",
       "exports.x = 1;\nconst a = import('./a');\nconst b = require('./b');\n", {"./b"}},
      {"import call first", "javascript", "import('./a');\nconst b = require('./b');\n", {"./a"}},
      {"amd: not read", "javascript", "define(['./a'], function (a) { return require('./b'); });\n", {}},
      {"no module construct", "javascript", "console.log('require(\"./a\")');\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(script_specifiers(c.text, c.language), c.want) << c.name;
}

}  // namespace
}  // namespace halvo::modularity
