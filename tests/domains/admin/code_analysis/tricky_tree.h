#pragma once
// A tree of source files whose reading and counting have edge cases, for the
// tests that run the one-folder-at-a-time reading of an analysis beside the
// file-by-file road: block comments over several lines, comment markers inside
// strings, CRLF line ends, a byte-order mark, empty files, bytes that are not
// UTF-8, a file larger than any read buffer, imports, and entries that are no
// regular file (a folder, a FIFO, a missing name, links). The list of paths
// interleaves folders, names files twice and spells some paths with "./" and
// "//", so that runs of one folder break where the order says.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testkit/temp.h"

namespace halvo::test {

inline std::vector<std::string> write_tricky_tree(const TempDir& dir) {
  namespace fs = std::filesystem;
  std::string big;
  for (int i = 0; i < 12000; ++i) big += i % 3 == 0 ? "// line comment\n" : "const value = \"text /* no */\";\n";
  const std::vector<std::pair<std::string, std::string>> files{
      {"src/one/block.ts", "/**\n * Doc\n */\nconst a = 1; /* x\n y */ b\n/* open\n\n"},
      {"src/two/strings.js", "const s = \"// not\"; const t = '/* no */';\n// yes\nx = `// tpl`\n"},
      {"src/one/triple.py", "\"\"\"doc\n# inside\n\"\"\"\n# real\nx = '#'\nfrom . import helper\nimport os\n"},
      {"src/one/deep/life.rs", "fn a<'a>(x: &'a str) {} // c\nlet c = '\\'';\n/* multi\n\n*/\nlet s = \"a\n// in\";\n"},
      {"src/two/crlf.ts", "// a\r\nx\r\n/* b\r\n*/\r\nimport { a } from './strings';\r\n"},
      {"src/two/bom.ts", "\xEF\xBB\xBF// bom\nx\n"},
      {"src/one/empty.ts", ""},
      {"src/two/latin1.js", "// caf\xe9\n"},
      {"src/one/cut.ts", "// no final break\r"},
      {"src/one/newlines.py", "\n\n\n"},
      {"src/one/page.html", "<!-- a\n b -->\n<p>x</p>\n"},
      {"src/two/style.css", "/* c */\na{}\n"},
      {"src/one/main.go", "// g\nfunc f() { if x { return } }\n"},
      {"src/two/x.php", "# p\n'multi\nline' // no\n"},
      {"src/one/conf.yaml", "# y\n"},
      {"src/two/data.json", "{}\n"},
      {"src/one/imports.ts",
       "import { a } from './block';\nimport b from \"../two/bom\";\nconst c = require('./empty.ts');\n"
       "import x from '@/one/cut';\nimport y from 'react';\n"},
      {"src/one/same.ts", "// one\n/* two\n*/\n"},  // one name in two folders, listed one after the other
      {"src/two/same.ts", "x\ny\n"},
      {"src/one/same.py", "# p\n"},
      {"src/big.ts", big},
      {"top.js", "// at the top\n"},
  };
  for (const auto& [rel, content] : files) dir.write(rel, content);
  // Enough plain files that runs of one folder are cut and several workers read.
  for (int i = 0; i < 140; ++i) {
    std::string body;
    for (int k = 0; k < i % 23; ++k) body += k % 4 == 0 ? "// c\n" : "let v = \"# no\";\n";
    if (i % 31 == 5) body += "\xff\xfe\n";
    dir.write("src/many/f" + std::to_string(i) + (i % 2 ? ".ts" : ".py"), body);
  }
  fs::create_symlink(dir.path() / "src/one/block.ts", dir.path() / "src/two/link.ts");
  fs::create_symlink(dir.path() / "src/none.ts", dir.path() / "src/two/dangling.ts");
  ::mkfifo((dir.path() / "src/two/pipe.ts").c_str(), 0600);
  std::vector<std::string> paths;
  auto add = [&](const std::string& rel) { paths.push_back((dir.path() / rel).string()); };
  for (const auto& [rel, content] : files)
    if (rel != "top.js") add(rel);
  for (int i = 0; i < 140; ++i) add("src/many/f" + std::to_string(i) + (i % 2 ? ".ts" : ".py"));
  add("src/two/link.ts");
  add("src/two/dangling.ts");
  add("src/two/pipe.ts");
  add("src/one");
  add("src/none.ts");
  add("src/one/block.ts");  // twice
  paths.push_back(dir.str() + "/src/./one/triple.py");
  paths.push_back(dir.str() + "//src//two/crlf.ts");
  paths.push_back("top.js");  // relative to the working directory
  paths.push_back("");
  return paths;
}

}  // namespace halvo::test
