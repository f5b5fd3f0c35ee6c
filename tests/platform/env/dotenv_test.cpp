/*
 * Tests reading .env text into variables, and finding and loading such a file from a starting
 * folder. parse_dotenv works on text alone and returns the variables read so far beside an
 * optional error. load_dotenv applies the nearest file's variables to the process-wide overlay,
 * where they outlive the call, so the loading test has to clear them itself.
 */
#include "platform/env/dotenv.h"

#include <gtest/gtest.h>

#include "platform/env/env.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::env {
namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;

TEST(Dotenv, LinesQuotesAndComments) {
  // In SPACED the "#" inside the address stays, while the one after spaces starts a comment.
  // Single quotes keep backslashes and "$" as written; double quotes resolve escapes, and either
  // kind may span lines.
  const auto c = parse_dotenv(
      "# comment\n"
      "\n"
      "PLAIN=value\n"
      "  export SPACED = https://x.example/a?b=c#frag   # trailing comment\n"
      "EMPTY=\n"
      "SINGLE='a \"b\" $c \\n'\n"
      "DOUBLE=\"line\\none \\\"q\\\" \\$x\"\n"
      "MULTI=\"first\n"
      "second\"\r\n"
      "dotted.name_1=1\n");
  EXPECT_EQ(c.error, std::nullopt);
  EXPECT_EQ(c.variables, (Vars{{"PLAIN", "value"},
                               {"SPACED", "https://x.example/a?b=c#frag"},
                               {"EMPTY", ""},
                               {"SINGLE", "a \"b\" $c \\n"},
                               {"DOUBLE", "line\none \"q\" $x"},
                               {"MULTI", "first\nsecond"},
                               {"dotted.name_1", "1"}}));
}

TEST(Dotenv, ABadLineEndsTheReadingAndKeepsWhatCameBefore) {
  const struct {
    const char* text;
    std::size_t kept;
    const char* error;
  } cases[] = {
      {"A=1\nB two\nC=3\n", 1, "line 2: expected '=' after B"},
      {"A=1\n=2\n", 1, "line 2: expected a variable name"},
      {"A=1 2\n", 0, "line 1: unexpected text after the value of A"},
      {"A=\"open\nB=2\n", 0, "line 1: unterminated double quote"},
      {"A='x'y\n", 0, "line 1: unexpected text after the value of A"},
      {"A=\"\\q\"\n", 0, "line 1: unknown escape \\q"},
      {"A=1\n\nB='x\ny'\nC", 2, "line 5: expected '=' after C"},
  };
  for (const auto& c : cases) {
    const auto r = parse_dotenv(c.text);
    EXPECT_EQ(r.variables.size(), c.kept) << c.text;
    EXPECT_EQ(r.error, std::optional<std::string>(c.error)) << c.text;
  }
}

TEST(Dotenv, TheNearestFileFillsOnlyWhatIsNotSet) {
  test::TempDir root;
  root.write(".env", "HALVO_DOTENV_A=outer\n");
  root.write("project/.env", "HALVO_DOTENV_A=inner\nHALVO_DOTENV_B=from-file\nbad line\nHALVO_DOTENV_C=never\n");
  std::filesystem::create_directories(root / "project/src/deep");
  // A and C start out hidden and B set, so A can be filled, B must keep its value, and C shows
  // whether reading went on past the bad line.
  ScopedOverride a("HALVO_DOTENV_A", std::nullopt), b("HALVO_DOTENV_B", "already"), c("HALVO_DOTENV_C", std::nullopt);

  EXPECT_EQ(find_dotenv(root / "project/src/deep"), root / "project/.env");
  const auto r = load_dotenv(root / "project/src/deep");
  // A failed load is not undone: A, which stood before the bad line, is set all the same.
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(::testing::HasSubstr("line 3")));
  EXPECT_EQ(get("HALVO_DOTENV_A"), "inner");
  EXPECT_EQ(get("HALVO_DOTENV_B"), "already");
  EXPECT_EQ(get("HALVO_DOTENV_C"), std::nullopt);

  // The loaded "inner" counts as set, so without this the outer file could not fill A.
  clear_overlay("HALVO_DOTENV_A");
  EXPECT_EQ(load_dotenv(root.path()).value(), root / ".env");
  EXPECT_EQ(get("HALVO_DOTENV_A"), "outer");
  clear_overlay("HALVO_DOTENV_A");
}

TEST(Dotenv, AFolderNamedDotenvIsPassedOver) {
  test::TempDir root;
  std::filesystem::create_directories(root / "x/.env");
  root.write(".env", "A=1\n");
  EXPECT_EQ(find_dotenv(root / "x"), root / ".env");
}

}  // namespace
}  // namespace halvo::env
