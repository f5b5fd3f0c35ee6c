// Language, category, line kinds, complexity and the priority flag of a file.
#include "domains/admin/code_analysis/modularity/services/file_metrics.h"

#include <gtest/gtest.h>

#include "domains/admin/code_analysis/modularity/models/config.h"

namespace halvo::modularity {
namespace {

// The extension is what follows the last dot of the file name. A dot in a folder name, a leading
// dot and a trailing dot give none, so "dir.d/..", ".gitignore" and "name." are unknown.
// Backslashes separate folders too.
TEST(FileMetrics, LanguageAndCategoryByPath) {
  struct Case {
    std::string path, language, category;
  };
  const Case cases[] = {
      {"src/App.TSX", "typescript", "Frontend/Logic"},  // language lower-cased, the name test is not
      {"src/App.tsx", "typescript", "Frontend/Component"},
      {"src/MAIN.RS", "rust", "Backend/Module"},
      {"src/bin/main.rs", "rust", "Backend/Core"},
      {"C:\\x\\mod.rs", "rust", "Backend/Core"},
      {"types.d.ts", "typescript", "Frontend/Logic"},
      {"Makefile", "unknown", "Other"},
      {".gitignore", "unknown", "Other"},
      {"lib.c", "unknown", "Other"},
      {"component.jsx", "javascript", "Frontend/Script"},
      {"view.rsx", "rust_jsx", "Other"},
      {"a/b.py", "python", "Backend/Script"},
      {"x.go", "go", "Backend/Service"},
      {"X.Java", "java", "Backend/Enterprise"},
      {"q.psql", "sql", "Other"},
      {"run.fish", "shell", "Other"},
      {"dir.d/..", "unknown", "Other"},
      {"name.", "unknown", "Other"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detect_modularity_language(c.path), c.language) << c.path;
    // The category takes the detected language as input, while its file name tests see the path as
    // written: MAIN.RS is rust but not the core file main.rs.
    EXPECT_EQ(classify_module_path(c.path, detect_modularity_language(c.path)), c.category) << c.path;
  }
}

// Each line gets exactly one kind, so code, comments and blank add up to lines. The kind follows
// from how the line starts: a trailing "// note" leaves it code, while a leading "*", "#" or quote
// makes it a comment. A final newline adds no line, and a line of spaces and tabs is blank.
TEST(FileMetrics, LineKinds) {
  struct Case {
    std::string text;
    std::uint64_t lines, code, comments, blank;
  };
  const Case cases[] = {
      {"", 0, 0, 0, 0},
      {"a\r\nb\r\n", 2, 2, 0, 0},
      {"\n\n", 2, 0, 0, 2},
      {"#[derive(Debug)]\n*p = 1;\n'quoted'\n-- sql\n; ini\n<!-- x -->\n/* a */\n// b\n", 8, 0, 8, 0},
      {"let x = 1; // note\n   \t\nlast", 3, 2, 0, 1},
  };
  for (const auto& c : cases) {
    auto k = count_line_kinds(c.text);
    EXPECT_EQ(k.lines, c.lines) << c.text;
    EXPECT_EQ(k.code, c.code) << c.text;
    EXPECT_EQ(k.comments, c.comments) << c.text;
    EXPECT_EQ(k.blank, c.blank) << c.text;
  }
}

// Keywords are found as substrings, so "iffy" counts one for its "if". The count is multiplied by
// a weight for the language, then capped at 20.
TEST(FileMetrics, ComplexityCountsKeywordsInsideWordsAndCaps) {
  EXPECT_EQ(count_complexity_keywords("elseif", "typescript"), 2.0);
  EXPECT_EQ(count_complexity_keywords("iffy", "typescript"), 1.0);
  EXPECT_EQ(count_complexity_keywords("format lowercase returns", "unknown"), 3.0);
  std::string seventeen;
  for (int i = 0; i < 17; ++i) seventeen += "if ";
  // Rust weighs 1.2: 17 * 1.2 = 20.4.
  EXPECT_EQ(count_complexity_keywords(seventeen, "rust"), 20.0);  // 20.4 capped
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "for ";
  // 50 hits at 0.1 each for json. Below, two hits at 0.9 give 1.8 for python.
  EXPECT_DOUBLE_EQ(count_complexity_keywords(fifty, "json"), 5.0);
  EXPECT_DOUBLE_EQ(count_complexity_keywords("if if", "python"), 1.8);
}

TEST(FileMetrics, PriorityByLowerCasedExtension) {
  auto priority = default_modularity_config().extensions.priority;
  EXPECT_TRUE(is_priority_file("src/A.RS", priority));
  EXPECT_FALSE(is_priority_file("src/a.md", priority));
  EXPECT_FALSE(is_priority_file("Makefile", priority));
  // A file without an extension has the empty one, which matches an empty entry.
  EXPECT_TRUE(is_priority_file("Makefile", {""}));
  // Only the file's extension is lower-cased. List entries are compared as they stand, so they
  // must be lower case and have no dot.
  EXPECT_FALSE(is_priority_file("a.rs", {".rs", "RS"}));
}

}  // namespace
}  // namespace halvo::modularity
