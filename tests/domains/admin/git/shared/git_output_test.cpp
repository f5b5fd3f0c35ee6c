// File names as the answers carry them: git's own quoted form for a name that
// is not UTF-8, and back to the bytes git knows the file by, judged by git.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "domains/admin/git/git_sandbox.h"
#include "domains/admin/git/shared/git_output.h"
#include "support/text/text.h"

namespace halvo::git {
namespace {

using testing::GitSandbox;

TEST(FileNameForms, ShownAsGitQuotesThemAndSentBackTheyNameTheSameFile) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"tab\there.txt", "tab\there.txt"},  // UTF-8: as it is
      {"caf\xE9.txt", R"("caf\351.txt")"},
      {"\xC3\xBC\xFF", R"("\303\274\377")"},           // ü, then a byte that begins nothing
      {"x\x7F\x01y\xC3", R"("x\177\001y\303")"},      // a cut-off character at the end
      {"nl\nq\"b\\\a\xE9", R"("nl\nq\"b\\\a\351")"},  // the named escapes
      {"\"quoted\"", "\"quoted\""},                    // reads as a quoted UTF-8 name: as it is
      // Reads as the shown form of caf\xE9.txt: quoted itself, to stay apart.
      {R"("caf\351.txt")", R"("\"caf\\351.txt\"")"},
  };
  GitSandbox repo;
  for (const auto& c : cases) std::ofstream(repo.work() / c.name) << "x\n";
  repo.git_ok({"add", "--all"});
  repo.git_ok({"commit", "-q", "-m", "names"});
  // What git itself prints for the names it quotes.
  std::set<std::string> quoted_by_git;
  const auto listing = repo.git_ok({"ls-files"});
  for (auto line : text::lines(listing))
    if (line.starts_with("\"")) quoted_by_git.emplace(line);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(shown_path(c.name), c.shown);
    EXPECT_TRUE(text::is_valid_utf8(shown_path(c.name)));
    EXPECT_EQ(path_from_shown(c.shown), c.name);
    if (c.shown != c.name) {
      EXPECT_EQ(quoted_by_git.count(c.shown), 1u) << "git's own form";
    }
    // Sent back as a path, it is that file and no other.
    EXPECT_EQ(repo.git_ok({"ls-files", "-z", "--", path_from_shown(c.shown)}), c.name + std::string(1, '\0'));
  }
}

TEST(FileNameForms, TextsThatAreNoQuotedFormAreNamesAsTheyAre) {
  for (std::string_view text : {R"("open)", R"("a"b")", R"("\q")", R"("\4aa")", R"("\38")", R"("\")", "\"", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(c_unquoted(text));
    EXPECT_EQ(path_from_shown(text), text);
  }
  EXPECT_EQ(c_unquoted(R"("a\tb\101")"), "a\tbA");
  EXPECT_EQ(path_from_shown(R"("a\tb\101")"), R"("a\tb\101")") << "its name is UTF-8: no shown form";
}

}  // namespace
}  // namespace halvo::git
