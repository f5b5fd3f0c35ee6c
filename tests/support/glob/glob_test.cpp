// Glob patterns as RE2 expressions: whole-path, case-sensitive, `*` and `?` across `/`,
// `**` segments, braces and classes, backslashes as `/`.
#include <gtest/gtest.h>

#include "support/glob.h"
#include "testkit/result_matchers.h"

namespace halvo::glob {
namespace {

TEST(Glob, Matching) {
  struct Case {
    std::string_view pattern, path;
    bool matches;
  };
  const Case cases[] = {
      {"src/ui/**", "src/ui/button.tsx", true},
      {"src/ui/**", "src/ui/a/b/c.ts", true},
      {"src/ui/**", "src/ui", false},
      {"src/ui/**", "x/src/ui/a", false},
      {"src/ui/**", "SRC/ui/a", false},
      {"**/*.sql", "schema.sql", true},
      {"**/*.sql", "db/x/schema.sql", true},
      {"**/*.sql", "schema.sqlx", false},
      {"*.md", "docs/readme.md", true},  // `*` crosses `/`
      {"a?c", "a/c", true},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "ab", false},
      {"README*", "README.md", true},
      {"Dockerfile", "Dockerfile", true},
      {"Dockerfile", "src/Dockerfile", false},
      {"*.{ts,tsx}", "a.tsx", true},
      {"*.{ts,tsx}", "a.js", false},
      {"{src,lib/{a,b}}/x", "lib/b/x", true},
      {"[abc].txt", "b.txt", true},
      {"[!abc].txt", "b.txt", false},
      {"[a-c]", "d", false},
      {"[]]", "]", true},
      {"file(1)+.txt", "file(1)+.txt", true},
      {"src/**/auth/**", "src/x/auth/login.ts", true},
      {"src/**/auth/**", "src/auth/login.ts", true},
      {"src\\ui\\*", "src/ui/a", true},
      {"src/ui/*", "src\\ui\\a", true},
      {".prettierrc*", ".prettierrc.json", true},
  };
  // Compilation is asserted first, since a failed result has no pattern to match with.
  for (const auto& c : cases) {
    auto g = Glob::compile(c.pattern);
    ASSERT_THAT(g, IsOk()) << c.pattern;
    EXPECT_EQ(g->is_match(c.path), c.matches) << c.pattern << " ~ " << c.path;
  }
}

TEST(Glob, Errors) {
  struct Case {
    std::string_view pattern, reason;
  };
  const Case cases[] = {
      {"[abc", "unclosed character class; missing ']'"},
      {"{a,b", "unclosed alternate group; missing '}'"},
      {"[z-a]", "invalid range; 'a' < 'z'"},
  };
  for (const auto& c : cases) {
    auto g = Glob::compile(c.pattern);
    ASSERT_FALSE(g) << c.pattern;
    // The whole text is compared: the pattern is quoted as given, followed by the reason.
    EXPECT_EQ(g.error().text(), "error parsing glob '" + std::string(c.pattern) + "': " + std::string(c.reason));
  }
}

TEST(GlobSet, AnyPattern) {
  auto set = GlobSet::build({"src/ui/**", "**/*.css"});
  ASSERT_THAT(set, IsOk());
  EXPECT_TRUE(set->is_match("src/ui/a.ts"));
  EXPECT_TRUE(set->is_match("x/y.css"));
  EXPECT_FALSE(set->is_match("x/y.ts"));
  // An empty set is valid and matches nothing, so having no patterns is not the same as matching
  // everything.
  auto none = GlobSet::build({});
  ASSERT_THAT(none, IsOk());
  EXPECT_FALSE(none->is_match("anything"));
  // One bad pattern fails the whole build, even beside a good one.
  EXPECT_FALSE(GlobSet::build({"ok", "[bad"}));
}

}  // namespace
}  // namespace halvo::glob
