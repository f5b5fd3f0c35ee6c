/*
 * Pins down what the Regex wrapper promises its callers: Unicode classes, a strict end anchor,
 * captures, replacement, splitting and running time. Patterns are built either with compile(),
 * which returns a bad pattern as an error, or with must(), used where the pattern is known to be
 * good. Two of the tests compare a lighter search with the full one, find_span() with find() and
 * is_full_match() with full_match(), so the pairs cannot drift apart.
 */
#include "support/regex.h"
#include "testkit/result_matchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using halvo::regex::Regex;

namespace {

using halvo::test::HasError;
using halvo::test::IsOk;

using ::testing::HasSubstr;

struct ClassCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(Regex, PerlClassesAreUnicodeAware) {
  // Both anchors force the class to take the whole text, so a single character decides a case:
  // "naïve-x" fails at its hyphen alone. The negated classes follow the same Unicode sets, which
  // is why \W refuses é.
  const ClassCase cases[] = {
      {R"(^\d+$)", "١٢٣", true},          // Arabic-Indic digits
      {R"(^\d+$)", "12a", false},
      {R"(^\w+$)", "Größe_ÉCOLE", true},
      {R"(^\w+$)", "naïve-x", false},
      {R"(^\w+$)", "Ⅻ", true},            // a letter number
      {R"(^\s$)", "\u00A0", true},        // no-break space
      {R"(^\s$)", "\u3000", true},        // ideographic space
      {R"(^\S+$)", "äb", true},
      {R"(^\W$)", "é", false},
      {R"(^\D$)", "٣", false},
      {R"(^[\w-]+$)", "über-all", true},  // class inside a bracket
      {R"(^[^\s]+$)", "a\u00A0b", false},
      {R"(^[\d.]+$)", "١.٢", true},
      {R"(^[[:alpha:]\d]+$)", "ab1", true},
      {R"(^\Q\d\E$)", "\\d", true},        // quoted span stays literal
  };
  for (const auto& c : cases) {
    auto re = Regex::compile(c.pattern);
    ASSERT_THAT(re, IsOk()) << c.pattern;
    EXPECT_EQ(re->is_match(c.text), c.matches) << c.pattern << " on " << c.text;
  }
}

TEST(Regex, DollarOnlyAtTheVeryEnd) {
  auto re = Regex::must(R"(abc$)");
  EXPECT_TRUE(re.is_match("xabc"));
  // A $ that also matched before a final newline, as Perl's does, would accept this text.
  EXPECT_FALSE(re.is_match("abc\n"));
  // With multi_line the anchors also hold at line breaks, so the middle line matches by itself.
  auto ml = Regex::must(R"(^abc$)", {.multi_line = true});
  EXPECT_TRUE(ml.is_match("x\nabc\ny"));
}

TEST(Regex, CapturesByIndexAndName) {
  // Both spellings of a named group are accepted, and the optional third group has no name.
  auto re = Regex::must(R"((?P<file>[^:\s]+):(?<line>\d+)(?::(\d+))?)");
  EXPECT_EQ(re.group_count(), 3u);
  // Entry 0 stands for the whole match, so the list is one longer than group_count().
  EXPECT_EQ(re.group_names(), (std::vector<std::string>{"", "file", "line", ""}));
  auto m = re.find("--> src/main.rs:42 here");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->str(), "src/main.rs:42");
  EXPECT_EQ(m->get("file"), "src/main.rs");
  EXPECT_EQ(*m->group(2), "42");
  EXPECT_EQ(m->get("line"), "42");
  // Group 3 took no part in the match. has() and group() show that, while get() gives an empty
  // text, which alone cannot be told from a group that matched nothing.
  EXPECT_FALSE(m->has(3));
  EXPECT_EQ(m->group(3), std::nullopt);
  EXPECT_EQ(m->get(3), "");
  EXPECT_EQ(m->group("nope"), std::nullopt);
  EXPECT_EQ(m->start(), 4u);
  // Ends are exclusive: the match starts at 4, the file name fills 4 to 15, the colon sits at 15
  // and "42" fills 16 to 18.
  EXPECT_EQ(m->span(2), (std::pair<std::size_t, std::size_t>{16, 18}));
  EXPECT_EQ(m->end(), 18u);
}

// The whole-match search answers the span that find() gives, for patterns with no
// groups, a few, and more than a search keeps on the stack.
TEST(Regex, FindSpanIsTheSpanOfFind) {
  struct Case {
    const char* pattern;
    const char* text;
  };
  const Case cases[] = {
      {R"(b+)", "aabbbcc"},
      {R"((a)(b)?c)", "xxacx abc"},
      {R"(^\s*(.+?)\((\d+),(\d+)\): error)", "  a(b).ts(1,2): error x"},
      {R"((a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l))", "--abcdefghijkl--"},
      {R"(x*)", "yyy"},
      {R"(z)", "no such letter"},
      {R"(é+)", "caféé!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const auto re = Regex::must(c.pattern);
    const auto m = re.find(c.text);
    const auto span = re.find_span(c.text);
    // This has to stop the test on a mismatch, because the span is dereferenced below whenever
    // find() matched.
    ASSERT_EQ(m.has_value(), span.has_value());
    if (m) {
      EXPECT_EQ(*span, (std::pair<std::size_t, std::size_t>{m->start(), m->end()}));
    }
  }
  // Twelve groups and the whole match make 13 entries.
  const auto twelve = Regex::must(R"((a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l))").find("abcdefghijkl");
  ASSERT_TRUE(twelve);
  EXPECT_EQ(twelve->size(), 13u);
  EXPECT_EQ(twelve->get(12), "l");
}

TEST(Regex, FindAllAndEmptyMatches) {
  auto re = Regex::must(R"(`([^`]+)`)");
  auto all = re.find_all("use `a`, `b` and `c`");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].get(1), "c");

  // Empty matches: one per character boundary, none right after a real match.
  auto star = Regex::must("a*");
  std::vector<std::string> got;
  for (const auto& m : star.find_all("baaé")) got.emplace_back(m.str());
  // In "baaé" there is an empty match before b, then "aa"; the empty one right after "aa" is
  // dropped, and the last stands after é. None falls inside the two bytes of é.
  EXPECT_EQ(got, (std::vector<std::string>{"", "aa", ""}));
  EXPECT_EQ(star.replace_all("baé", "-"), "-b-é-");
}

TEST(Regex, ReplaceExpandsGroups) {
  auto re = Regex::must(R"((?P<w>\w+)@(\d+))");
  // replace() changes the first match alone, so bar@2 stays as it was.
  EXPECT_EQ(re.replace("x foo@1 bar@2", "$2:${w}"), "x 1:foo bar@2");
  // $$ gives a plain dollar sign, and a group number the pattern does not have expands to nothing.
  EXPECT_EQ(re.replace_all("foo@1 bar@2", "[$w/$$/${9}]"), "[foo/$/] [bar/$/]");
  EXPECT_EQ(re.replace_all("a@1", [](const halvo::regex::Match& m) { return m.get(1) + "!"; }), "a!");
  EXPECT_EQ(re.replace("none", "x"), "none");
}

TEST(Regex, CompileErrorsAreResults) {
  // Besides broken syntax, look-around and back-references are refused when compiling.
  for (const char* bad : {"(unclosed", "(?=look)", "a{2,1}", R"((a)\1)", "(?<!x)y"}) {
    auto re = Regex::compile(bad);
    ASSERT_FALSE(re.has_value()) << bad;
    EXPECT_THAT(re, HasError(HasSubstr("invalid regular expression")));
  }
}

// The test without groups answers as the full match with them.
TEST(Regex, IsFullMatchIsFullMatch) {
  struct Case {
    const char* pattern;
    const char* text;
  };
  // For "a|ab" on "ab" the first branch matches just "a", so a full match has to go on to the
  // second branch.
  const Case cases[] = {
      {R"(\d+)", "123"},          {R"(\d+)", "123x"},         {R"(a|ab)", "ab"},
      {R"(a$)", "a\n"},           {R"((?:.*/)?x[^/]*)", "s/t/xy"}, {R"((?:.*/)?x[^/]*)", "s/xy/z"},
      {R"(é+)", "éé"},            {R"((a)(b)?)", "a"},          {R"()", ""},
      {R"(src/.*)", "src"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
    const auto re = Regex::must(c.pattern);
    EXPECT_EQ(re.is_full_match(c.text), re.full_match(c.text).has_value());
  }
  // The loop shows only that the two calls agree; these fixed answers catch both being wrong
  // together.
  EXPECT_TRUE(Regex::must("a|ab").is_full_match("ab"));
  EXPECT_FALSE(Regex::must("a$").is_full_match("a\n"));
}

TEST(Regex, OptionsSplitEscapeAndFullMatch) {
  EXPECT_TRUE(Regex::must("warning", {.case_insensitive = true}).is_match("WARNING: x"));
  EXPECT_FALSE(Regex::must("a.b").is_match("a\nb"));
  EXPECT_TRUE(Regex::must("a.b", {.dot_matches_newline = true}).is_match("a\nb"));
  auto parts = Regex::must(R"(,\s*)").split("a, b,c");
  EXPECT_EQ(parts, (std::vector<std::string_view>{"a", "b", "c"}));
  // is_match() searches anywhere in the text, so the leading x does no harm, while full_match()
  // must use up all of it.
  EXPECT_TRUE(Regex::must(halvo::regex::escape("a.b*(c)")).is_match("xa.b*(c)"));
  EXPECT_FALSE(Regex::must(halvo::regex::escape("a.b")).is_match("axb"));
  EXPECT_TRUE(Regex::must(R"(\d+)").full_match("123"));
  EXPECT_FALSE(Regex::must(R"(\d+)").full_match("123x"));
}

TEST(Regex, LongInputRunsInLinearTime) {
  // The classic catastrophic pattern for backtracking engines.
  std::string text(5000, 'a');
  // The "!" keeps $ from holding, so a backtracking engine would try every way of sharing out the
  // 5,000 letters between the two pluses before giving up.
  EXPECT_FALSE(Regex::must("^(a+)+$").is_match(text + "!"));
}

}  // namespace
