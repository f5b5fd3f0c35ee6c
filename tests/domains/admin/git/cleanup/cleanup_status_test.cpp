/*
 * Feeds literal text to the parser that turns `git status --porcelain` output into path lists, and
 * literal paths to the splitter that sorts untracked files into allowed and problematic by
 * pattern.
 */
#include <gtest/gtest.h>

#include "domains/admin/git/cleanup/interface/status.h"

namespace halvo::cleanup {
namespace {

using Paths = std::vector<std::string>;

TEST(CleanupPorcelain, LettersDecideTheLists) {
  // Both status columns count, so `AM c.rs` lands in added and in modified; the `R` and `UU` rows
  // land in none of the four lists.
  auto s = parse_porcelain_status(" M a.rs\nA  b.rs\nAM c.rs\n D d.rs\n?? e.log\nR  f -> g\nUU h\n");
  EXPECT_EQ(s.modified, (Paths{"a.rs", "c.rs"}));
  EXPECT_EQ(s.added, (Paths{"b.rs", "c.rs"}));
  EXPECT_EQ(s.deleted, (Paths{"d.rs"}));
  EXPECT_EQ(s.untracked, (Paths{"e.log"}));

  auto m = parse_porcelain_status("MM x\r\n??  \nM\n\n   \n?? \n");
  EXPECT_EQ(m.modified, (Paths{"x"}));  // once, carriage return dropped
  EXPECT_EQ(m.untracked, (Paths{" ", ""}));
  EXPECT_TRUE(parse_porcelain_status("").untracked.empty());
}

TEST(CleanupUntracked, BuiltInPatternsDivideThePaths) {
  const Paths untracked = {".env",        "web/.env",        ".envrc",      "x.env",
                           "logs/app.log", "catalog.txt",    "backup.log.old", "a.tmp",
                           "a.tmp.bak",   ".vscode/settings.json", "proj/.vscode/settings.json",
                           ".vscode/launch.json", "Thumbs.db", "sub/.env.local"};
  auto split = split_untracked_files(untracked, allowed_untracked_patterns());
  EXPECT_EQ(split.allowed, (Paths{".env", "web/.env", "logs/app.log", "a.tmp", ".vscode/settings.json",
                                  "proj/.vscode/settings.json", "Thumbs.db", "sub/.env.local"}));
  EXPECT_EQ(split.problematic, (Paths{".envrc", "x.env", "catalog.txt", "backup.log.old", "a.tmp.bak",
                                      ".vscode/launch.json"}));
}

TEST(CleanupUntracked, StarPatternsAreGlobsOverLastParts) {
  // The unclosed `*[` matches nothing, not even `odd(`, and does not stop the pattern after it.
  auto split = split_untracked_files({"a/.env.x.local", ".env.dev.local", "a.env.x.local", "odd(", "x.log"},
                                     {".env.*.local", "*[", "*.lo?"});
  EXPECT_EQ(split.allowed, (Paths{"a/.env.x.local", ".env.dev.local", "x.log"}));
  EXPECT_EQ(split.problematic, (Paths{"a.env.x.local", "odd("}));
  EXPECT_EQ(split_untracked_files({"a"}, {}).problematic, (Paths{"a"}));
}

}  // namespace
}  // namespace halvo::cleanup
