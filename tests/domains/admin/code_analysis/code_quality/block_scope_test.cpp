// The lookups a parser makes in its warning block give the same answers whether the
// block is open (its lines indexed once) or not (searched line by line), and the same
// answers as the gutter patterns they stand for.
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"

#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parsers.h"
#include "support/regex.h"
#include "support/text/text.h"

namespace cq = halvo::code_quality;

namespace {

// The index the patterns `^\s*N\s*\|` (and with text, `^\s*N\s*\|\s*(.+)$`) pick first.
std::optional<std::size_t> by_pattern(std::string_view text, std::uint32_t n, bool with_text) {
  const auto pattern = halvo::regex::Regex::must("^\\s*" + std::to_string(n) + "\\s*\\|" +
                                                 (with_text ? "\\s*(.+)$" : ""));
  const auto lines = halvo::text::lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (pattern.is_match(lines[i])) return i;
  return std::nullopt;
}

TEST(BlockScope, GutterLookupsAgreeWithTheirPatternsInAndOutOfABlock) {
  const std::string block =
      "warning: unused variable: `a`\n"  // 0
      "  --> src/a.rs:12:5\n"            // 1
      "   |\n"                           // 2
      "12 |\n"                           // 3: the number, nothing after the bar
      " 12\t|   let a = 1;\n"            // 4
      "123 | not twelve\n"               // 5
      "012 | not twelve either\n"        // 6
      "  7 x | no gutter\n"              // 7
      "\f9 |y\n"                         // 8
      "9 | later nine\n"                 // 9
      "40|   ";                          // 10: blanks after the bar count as text
  const cq::SharedText shared(block);
  for (std::uint32_t n : {12u, 123u, 7u, 9u, 40u, 1u, 0u}) {
    for (bool with_text : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (with_text ? " with text" : ""));
      const auto expected = by_pattern(block, n, with_text);
      EXPECT_EQ(cq::gutter_line(block, n, with_text), expected);
      const cq::BlockScope scope(shared);
      EXPECT_EQ(cq::gutter_line(std::string_view(shared), n, with_text), expected);
    }
  }
  EXPECT_EQ(by_pattern(block, 12, false), 3u);
  EXPECT_EQ(by_pattern(block, 12, true), 4u);
  EXPECT_EQ(by_pattern(block, 9, false), 8u);
}

TEST(BlockScope, RememberedSearchesAnswerPerKey) {
  const std::string block = "a\nb x\nc x\nd";
  const cq::SharedText shared(block);
  const cq::BlockScope scope(shared);
  const std::string_view text = shared;
  auto has = [](std::string_view part) { return [part](std::string_view l) { return halvo::text::contains(l, part); }; };
  EXPECT_EQ(cq::first_line_where(text, "x", has("x")), 1u);
  EXPECT_EQ(cq::first_line_where(text, "d", has("d")), 3u);
  EXPECT_EQ(cq::first_line_where(text, "none", has("z")), std::nullopt);
  EXPECT_EQ(*cq::lines_where(text, "x", has("x")), (std::vector<std::size_t>{1, 2}));
  // Outside the open block (another text with the same characters) nothing is remembered.
  const std::string other = block;
  EXPECT_EQ(cq::first_line_where(other, "x", has("c")), 2u);
}

// Every unexpected-cfg issue of a block carries the block's help lines; they are held
// once, and a change to one issue's list leaves the others as they were. (Indented, the
// two lines are one block; at the start of a line each would open a block of its own.)
TEST(BlockScope, HelpLinesOfOneBlockAreSharedUntilChanged) {
  const std::vector<std::string> lines = {
      "  src/a.rs:1:7: warning: unexpected `cfg` condition value: `turbo`: help: remove the condition",
      "  src/a.rs:2:7: warning: unexpected `cfg` condition value: `fast`: help: add the feature",
  };
  auto r = cq::dispatch_tool_warnings(cq::register_warning_parsers(), lines);
  ASSERT_EQ(r.issue_count, 2u);
  ASSERT_EQ(r.tabs.size(), 1u);
  auto& issues = r.tabs[0].issues;
  const std::vector<std::string> help = {
      "src/a.rs:1:7: warning: unexpected `cfg` condition value: `turbo`: help: remove the condition",
      "src/a.rs:2:7: warning: unexpected `cfg` condition value: `fast`: help: add the feature"};
  EXPECT_EQ(issues[0].suggestions, help);
  EXPECT_EQ(issues[1].suggestions, help);
  EXPECT_TRUE(issues[0].suggestions.shares_with(issues[1].suggestions));
  issues[0].suggestions.push_back("mine");
  EXPECT_EQ(issues[0].suggestions.size(), 3u);
  EXPECT_EQ(issues[1].suggestions, help);
}

// A kind's fixed suggestions are held once for all its issues; what one issue adds after
// them is its own, and the list reads and writes as the plain list of all its texts.
TEST(BlockScope, FixedSuggestionsSharedAndAdditionsOwn) {
  const std::vector<std::string> lines = {
      "src/a.ts(1,2): error TS2345: Argument of type 'string' is not assignable to parameter of type 'number'.",
      "src/b.ts(3,4): error TS2345: Argument of type 'Date' is not assignable to parameter of type 'string'.",
  };
  auto r = cq::dispatch_tool_warnings(cq::register_warning_parsers(), lines);
  ASSERT_EQ(r.tabs.size(), 1u);
  ASSERT_EQ(r.tabs[0].issues.size(), 2u);
  auto& first = r.tabs[0].issues[0].suggestions;
  auto& second = r.tabs[0].issues[1].suggestions;
  EXPECT_TRUE(first.shares_with(second));
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[0], second[0]);
  EXPECT_EQ(first.back(), "Check if you need to convert the argument to 'number'");
  EXPECT_EQ(second.back(), "Check if you need to convert the argument to 'string'");
  const std::vector<std::string> plain(first.begin(), first.end());
  EXPECT_EQ(first, plain);
  EXPECT_EQ(halvo::json::to_text(first), halvo::json::to_text(plain));
  EXPECT_EQ(halvo::json::to_text(cq::SharedList{}), "[]");

  cq::SharedList copy = first;
  copy.push_back("mine");
  EXPECT_EQ(copy.size(), 7u);
  EXPECT_EQ(first.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(copy.begin() + 6, copy.end()), std::vector<std::string>{"mine"});
  EXPECT_EQ(second.back(), "Check if you need to convert the argument to 'string'");
}

// The texts an issue cuts from its block (its line, its message) share the dispatched
// output instead of copying it; a parser called on its own copies them.
TEST(BlockScope, TextsCutFromTheBlockShareTheOutput) {
  const std::string output =
      "src/calls.ts(9,38): error TS2345: Argument of type 'string' is not assignable to parameter of type 'number'.\n"
      "src/a.ts(4,24): error TS2339: Property 'foo' does not exist on type '5'.\n";
  auto r = cq::dispatch_tool_output(cq::register_warning_parsers(), output);
  ASSERT_EQ(r.issue_count, 2u);
  const char* low = nullptr;
  const char* high = nullptr;
  for (const auto& t : r.tabs)
    for (const auto& issue : t.issues) {
      ASSERT_TRUE(issue.full_text);
      const std::string_view block = *issue.full_text;
      if (!low || block.data() < low) low = block.data();
      if (!high || block.data() + block.size() > high) high = block.data() + block.size();
      ASSERT_TRUE(issue.message);
      EXPECT_GE(issue.message->data(), block.data()) << *issue.message;
      EXPECT_LE(issue.message->data() + issue.message->size(), block.data() + block.size());
      if (issue.raw_line) {
        EXPECT_EQ(issue.raw_line->data(), block.data());
      }
    }
  EXPECT_EQ(static_cast<std::size_t>(high - low), output.size() - 1);  // one joined copy of both lines

  const cq::TypeScriptArgumentTypeParser alone;
  const std::string line(output.substr(0, output.find('\n')));
  auto issue = alone.parse(line, std::string_view(line));
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->raw_line, line);
  EXPECT_NE(issue->raw_line->data(), line.data());
}

}  // namespace
