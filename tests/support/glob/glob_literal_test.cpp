// The literal road of a glob set against the expressions of its patterns.
#include "support/glob_literal.h"

#include <gtest/gtest.h>

#include "support/glob.h"

using namespace halvo;

namespace {

// Whether any pattern's own expression matches: the road the set takes
// where a pattern is no literal form.
bool by_expression(const std::vector<std::string>& patterns, std::string_view path) {
  // The first match ends the search, and an empty list matches nothing. A pattern that does not
  // compile is recorded as a test failure, but the remaining ones are still tried.
  for (const auto& p : patterns) {
    auto g = glob::Glob::compile(p);
    EXPECT_TRUE(g) << p;
    if (g && g->is_match(path)) return true;
  }
  return false;
}

}  // namespace

TEST(GlobLiteral, EveryLiteralFormMatchesAsItsExpressionDoes) {
  // The forms are a folder at the root, a folder at any depth, a suffix and an exact name, some
  // with doubled slashes or leading dots. "*.ts" belongs here because * crosses "/", which makes
  // it a plain suffix test.
  const std::vector<std::string> patterns{
      "src/**",      "src-vessa/**", "node_modules/**", ".git/**",  "a//b/**",     "**/icons/**",
      "**/a/b/**",   "**//x/**",     "**/*.png",        "**/*/foo", "*.ts",
      "**/README.md", "**/a/b",      "exact/path.rs",   "x.y",      "**/.hidden/**",
  };
  // Many paths are near misses: "srcx/a.ts" for a folder prefix, "src/myicons/x.ts" for a whole
  // segment, "xzy" for a dot that must not match any character.
  const std::vector<std::string> paths{
      "",
      "src",
      "src/",
      "src/a.ts",
      "src/m1/f2.ts",
      "srcx/a.ts",
      "x/src/a.ts",
      "src-vessa/src/lib.rs",
      "node_modules/p/index.js",
      "a/node_modules/p.js",
      ".git/config",
      "a//b/c",
      "a/b/c",
      "icons/x.svg",
      "src/icons/x.ts",
      "src/myicons/x.ts",
      "src/icons",
      "x/a/b/y",
      "a/b/",
      "a/b",
      "za/b",
      "//x/y",
      "q//x/y",
      "/x/y",
      "img.png",
      "a/b/img.png",
      "a/b/img.png.ts",
      ".png",
      "a/foo",
      "foo",
      "/foo",
      "a.ts",
      "dir/a.ts",
      "README.md",
      "docs/README.md",
      "docs/xREADME.md",
      "exact/path.rs",
      "exact/path.rsx",
      "x.y",
      "xzy",
      ".hidden/a",
      "p/.hidden/a",
      "line\nbreak/icons/x",
      "src/\x01control.ts",
  };
  // One pattern at a time, so that a difference names the pattern at fault; in the combined set
  // below another pattern could hide it.
  for (const auto& p : patterns) {
    const std::vector<std::string> one{p};
    auto literal = glob::LiteralGlobs::of(one);
    ASSERT_TRUE(literal) << p << " is a literal form";
    for (const auto& path : paths) EXPECT_EQ(literal->is_match(path), by_expression(one, path)) << p << " on " << path;
  }
  auto set = glob::GlobSet::build(patterns);
  ASSERT_THAT(set, halvo::test::IsOk());
  for (const auto& path : paths) EXPECT_EQ(set->is_match(path), by_expression(patterns, path)) << path;
}

TEST(GlobLiteral, OtherPatternsAndPathsTakeTheExpression) {
  for (std::string p : {"src/*.ts", "**/*.{ts,js}", "src/[ab]/**", "a?c", "src\\**", "**/**", "/**", "**/x/**/y",
                        "caf\xc3\xa9/**", "src/**/*.ts", "*"})
    EXPECT_FALSE(glob::LiteralGlobs::of({p})) << p;
  // A set holding one such pattern, and paths that are not ASCII or spell
  // folders with backslashes, are matched as before.
  const std::vector<std::string> patterns{"src/**", "**/*.{ts,js}", "**/assets/**"};
  auto set = glob::GlobSet::build(patterns);
  ASSERT_THAT(set, halvo::test::IsOk());
  // Both patterns here are literal forms, so it is the path that decides the road: non-ASCII
  // bytes, invalid UTF-8 or backslashes.
  auto literal_only = glob::GlobSet::build({"src/**", "**/assets/**"});
  ASSERT_THAT(literal_only, halvo::test::IsOk());
  for (std::string path : {"src/a.rs", "lib/a.ts", "lib/a.rs", "src\\a.rs", "lib\\assets\\x", "src/caf\xc3\xa9.rs",
                           "caf\xc3\xa9/assets/x", "lib/\xff.rs"}) {
    // Agreement with the expressions is what counts, so no fixed result is listed per path.
    EXPECT_EQ(set->is_match(path), by_expression(patterns, path)) << path;
    EXPECT_EQ(literal_only->is_match(path), by_expression({"src/**", "**/assets/**"}, path)) << path;
  }
}
