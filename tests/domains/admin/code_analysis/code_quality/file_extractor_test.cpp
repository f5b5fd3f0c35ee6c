/*
 * Checks how a source position is picked out of tool output, and how paths are split up and shown.
 * One extractor runs over a table of texts, and each location it returns goes on to
 * format_location, so the parts and the label are checked on the same object. The path helpers are
 * then tried on bare strings, and two locations built by hand cover labels with a part absent.
 */
#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"

#include <gtest/gtest.h>

namespace cq = halvo::code_quality;

namespace {

struct LocationCase {
  const char* text;
  // Absent in the rows where no place is found; their label is then "unknown location".
  std::optional<std::string> file;
  std::optional<std::string> full_path;
  // The number has 32 bits, so 4294967296, one past the largest, cannot be a line: that row passes
  // over x.rs, and over y.rs behind it, to the arrow line's b.rs:1:2.
  std::optional<std::uint32_t> line;
  std::optional<std::uint32_t> column;
  std::string label;
};

TEST(FileExtractor, FindsTheFirstUsableLocation) {
  const LocationCase cases[] = {
      {"  --> src\\main.rs:10:5", "main.rs", "src\\main.rs", 10, 5, "src/main.rs:10:5"},
      {"    at src/app.ts:3:14", "app.ts", "src/app.ts", 3, 14, "src/app.ts:3:14"},
      {"error in lib.rs:7:1", "lib.rs", "lib.rs", 7, 1, "lib.rs:7:1"},
      {"--> C:\\proj\\src\\lib.rs:7:1", "lib.rs", "\\proj\\src\\lib.rs", 7, 1, "/proj/src/lib.rs:7:1"},
      {"  main.rs:4:2", "  main.rs", "main.rs", 4, 2, "  main.rs:4:2"},
      // The type checker's own head, before anything in its message.
      {"src/app.ts(3,14): error TS2304: x", "app.ts", "src/app.ts", 3, 14, "src/app.ts:3:14"},
      {"src/a.ts(2,1): error TS2322: Type '\"x:1:2\"' is not assignable", "a.ts", "src/a.ts", 2, 1, "src/a.ts:2:1"},
      {"C:\\web\\src\\b.tsx(10,7): warning TS6133: 'b' is declared", "b.tsx", "C:\\web\\src\\b.tsx", 10, 7,
       "C:/web/src/b.tsx:10:7"},
      {"app/(group)/page.tsx(4,2): error TS2304: x", "page.tsx", "app/(group)/page.tsx", 4, 2,
       "app/(group)/page.tsx:4:2"},
      {"  Overload 1 of 2, '(a: string): string', gave the following error.\nsrc/c.ts(9,3): error TS2769: No", "c.ts",
       "src/c.ts", 9, 3, "src/c.ts:9:3"},
      // Not a head: no code after the position.
      {"see notes(3,4): nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "unknown location"},
      {"warning: unused\n --> src/a.rs:2:3\n", "a.rs", "src/a.rs", 2, 3, "src/a.rs:2:3"},
      {"x.rs:4294967296:1 y.rs:1:1\n--> b.rs:1:2", "b.rs", "b.rs", 1, 2, "b.rs:1:2"},
      {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "unknown location"},
  };
  const cq::FileExtractor ex;
  for (const auto& c : cases) {
    auto loc = ex.extract_location(c.text);
    EXPECT_EQ(loc.file, c.file) << c.text;
    EXPECT_EQ(loc.full_path, c.full_path) << c.text;
    EXPECT_EQ(loc.line, c.line) << c.text;
    EXPECT_EQ(loc.column, c.column) << c.text;
    EXPECT_EQ(cq::format_location(loc), c.label) << c.text;
  }
  // The blanks before the arrow are trimmed from the kept line.
  EXPECT_EQ(ex.extract_location("  --> src\\main.rs:10:5").raw_line, "--> src\\main.rs:10:5");
}

TEST(FileExtractor, PathHelpers) {
  // A trailing slash leaves an empty name; the search does not step back to "b".
  EXPECT_EQ(cq::file_name_of("a/b/"), "");
  EXPECT_EQ(cq::file_name_of("a\\b.rs"), "b.rs");
  EXPECT_EQ(cq::file_extension_of(std::string("archive.tar.gz")), "gz");
  // A leading dot counts as the separator. Below, "x." has an extension that is empty, while
  // "Makefile", with no dot, has none.
  EXPECT_EQ(cq::file_extension_of(std::string(".gitignore")), "gitignore");
  EXPECT_EQ(cq::file_extension_of(std::string("x.")), "");
  EXPECT_EQ(cq::file_extension_of(std::string("Makefile")), std::nullopt);
  EXPECT_EQ(cq::directory_of("/abs/a.rs"), "/abs");
  EXPECT_EQ(cq::directory_of("C:\\x\\y.rs"), "C:/x");
  // The cut is at the last slash, so the first of the two stays.
  EXPECT_EQ(cq::directory_of("a//b.rs"), "a/");
  EXPECT_EQ(cq::directory_of("a.rs"), std::nullopt);

  cq::FileLocation no_column{"a.rs", "src/a.rs", "x", 3, std::nullopt};
  EXPECT_EQ(cq::format_location(no_column), "src/a.rs:3");
  // Without a path the file name takes its place in the label.
  cq::FileLocation no_path{"a.rs", std::nullopt, "x", 3, 4};
  EXPECT_EQ(cq::format_location(no_path), "a.rs:3:4");
}

}  // namespace
