// The compact text of an issue's fields: whatever form it takes (in place, on the heap,
// pointing to a fixed text), it reads, compares, copies and writes as the text it holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domains/admin/code_analysis/code_quality/code_issue.h"
#include "support/json/json.h"
#include "testkit/result_matchers.h"

namespace cq = halvo::code_quality;

namespace {

using halvo::test::IsOk;

TEST(IssueText, EveryFormReadsCopiesAndWritesAsItsText) {
  const std::string long_text = "src/components/widgets/panel.tsx(12,7): error TS2322: \"quoted\"\n\ttab";
  const std::vector<std::string> texts = {
      "",
      "a",
      "TS2345",
      std::string(15, 'x'),            // the longest held in place
      std::string(16, 'y'),            // the shortest on the heap
      std::string("nul\0inside", 10),  // bytes, not a C string
      long_text,
      "Grüße, ✓",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    for (const cq::IssueText& t : {cq::IssueText(text), cq::IssueText::fixed(text)}) {
      EXPECT_EQ(t.view(), text);
      EXPECT_EQ(t.size(), text.size());
      EXPECT_EQ(t.empty(), text.empty());
      EXPECT_EQ(t, text);
      EXPECT_EQ(halvo::json::to_text(t), halvo::json::to_text(text));

      cq::IssueText copy = t;
      EXPECT_EQ(copy, t);
      cq::IssueText moved = std::move(copy);
      EXPECT_EQ(moved, text);
      EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from text is empty
      moved = "other";
      EXPECT_EQ(moved, "other");
      EXPECT_EQ(t, text);  // changing a copy leaves the original
      moved = t;
      const cq::IssueText& same = moved;  // through a second name, which compilers do not warn of
      moved = same;                        // assigning a text to itself keeps it
      EXPECT_EQ(moved, text);
      moved.clear();
      EXPECT_EQ(moved, "");
    }
    auto read = halvo::json::from_text<cq::IssueText>(halvo::json::to_text(text));
    ASSERT_THAT(read, IsOk());
    EXPECT_EQ(*read, text);
  }
}

TEST(IssueText, HeapTextsAreSharedByCopiesAndFixedTextsAreNotCopied) {
  const std::string text(40, 'h');
  const cq::IssueText a(text);
  EXPECT_NE(a.data(), text.data());
  std::vector<cq::IssueText> copies(3, a);
  for (const auto& c : copies) EXPECT_EQ(c.data(), a.data());
  copies.clear();  // the last holders let go; `a` still reads its text
  EXPECT_EQ(a, text);

  static const std::string fixed_text(30, 'f');
  const auto f = cq::IssueText::fixed(fixed_text);
  EXPECT_EQ(f.data(), fixed_text.data());
  const cq::IssueText short_fixed = cq::IssueText::fixed("TS1");
  EXPECT_EQ(short_fixed, "TS1");

  // Optional fields write null when absent and the text when present.
  std::optional<cq::IssueText> field;
  EXPECT_EQ(halvo::json::to_text(field), "null");
  field = std::string("x y");
  EXPECT_EQ(halvo::json::to_text(field), R"("x y")");
  EXPECT_EQ(field, "x y");
  EXPECT_EQ(sizeof(cq::IssueText), 16u);
}

// An absent field and a present empty one stay apart through copies, moves, comparisons
// and writing.
TEST(IssueText, OptionalTextKeepsAbsentApartFromEmpty) {
  const cq::OptionalText absent;
  const cq::OptionalText empty = std::string();
  const cq::OptionalText long_one = std::string(20, 'l');
  EXPECT_FALSE(absent.has_value());
  EXPECT_EQ(absent, std::nullopt);
  EXPECT_TRUE(empty.has_value());
  EXPECT_NE(empty, std::nullopt);
  EXPECT_NE(absent, empty);
  EXPECT_NE(absent, "");
  EXPECT_EQ(empty, "");
  EXPECT_EQ(halvo::json::to_text(absent), "null");
  EXPECT_EQ(halvo::json::to_text(empty), R"("")");
  EXPECT_EQ(absent.value_or("fallback"), "fallback");
  EXPECT_THROW((void)absent.value(), std::bad_optional_access);
  for (const auto* t : {&absent, &empty, &long_one}) {
    cq::OptionalText copy = *t;
    EXPECT_EQ(copy, *t);
    cq::OptionalText moved = std::move(copy);
    EXPECT_EQ(moved, *t);
    moved = std::nullopt;
    EXPECT_EQ(moved, std::nullopt);
    moved = *t;
    EXPECT_EQ(moved.has_value(), t->has_value());
  }
  EXPECT_EQ(cq::OptionalText(std::optional<std::string>()), std::nullopt);
  EXPECT_EQ(cq::OptionalText(std::optional<std::string>("x")), "x");
  EXPECT_EQ(sizeof(cq::OptionalText), 16u);
}

// Every field of an issue written and read back is the same issue; a record without the
// fields that may be absent reads them as absent.
TEST(IssueText, IssueReadsBackAsWritten) {
  cq::CodeIssue full;
  full.id = "00000000-0000-4000-8000-000000000000";
  full.issue_type = cq::IssueText::fixed("typescript_argument_type");
  full.category = "typescript_argument_type";
  full.code = "TS2345";
  full.message = "Argument of type 'string' is not assignable";
  full.file = "calls.ts";
  full.line_number = 9;
  full.line = 9;
  full.column = 38;
  full.severity = cq::CodeIssueSeverity::Error;
  full.actual_code = "";
  full.suggestions = cq::SharedList{"one", "two"};
  full.suggestions.push_back("three");
  full.full_text = cq::SharedText("the block\nof two lines");
  full.rule = "TS2345";
  full.fix = cq::CodeFix{{4, 9}, "x"};
  full.full_path = "src/deeply/nested/calls.ts";
  full.directory = "src/deeply/nested";
  full.file_extension = "ts";
  full.location = "src/deeply/nested/calls.ts:9:38";
  full.raw_line = "src/calls.ts(9,38): error TS2345: Argument";
  full.metadata = halvo::json::Value{{"b", nullptr}, {"a", "x"}};
  const std::string text = halvo::json::to_text(full);
  auto read = halvo::json::from_text<cq::CodeIssue>(text);
  ASSERT_THAT(read, IsOk());
  EXPECT_EQ(halvo::json::to_text(*read), text);
  EXPECT_EQ(halvo::json::to_value(full), halvo::json::parse(text).value());
  const cq::CodeIssue copy = full;
  EXPECT_EQ(halvo::json::to_text(copy), text);
  EXPECT_EQ(copy.fix->range, (std::vector<std::uint32_t>{4, 9}));

  auto bare = halvo::json::from_text<cq::CodeIssue>(
      R"({"id":"i","issueType":"t","category":"c","code":"k","severity":"Info","suggestions":[]})");
  ASSERT_THAT(bare, IsOk());
  EXPECT_EQ(bare->message, std::nullopt);
  EXPECT_EQ(bare->raw_line, std::nullopt);
  EXPECT_FALSE(bare->fix);
  EXPECT_FALSE(bare->metadata);
  EXPECT_EQ(halvo::json::to_text(*bare),
            R"({"id":"i","issueType":"t","category":"c","code":"k","message":null,"file":null,"lineNumber":null,)"
            R"("line":null,"column":null,"severity":"Info","actualCode":null,"suggestions":[],"fullText":null,)"
            R"("rule":null,"fix":null,"fullPath":null,"directory":null,"fileExtension":null,"location":null,)"
            R"("rawLine":null,"metadata":null})");
}

// A part of a heap text shares it: it reads as the part, keeps the whole alive after the
// whole is gone, and a part of a part shares the same whole. What cannot be a part (a
// text outside the whole, one reaching past its end, a whole held in place) is a copy.
TEST(IssueText, PartsShareTheirWholeText) {
  const std::string source = "src/a.ts(1,2): error TS2304: Cannot find name 'x'.\nsecond line of the block";
  std::optional<cq::IssueText> whole = cq::IssueText::held_apart(source);
  const std::string_view all = whole->view();
  const std::string_view first_line = all.substr(0, all.find('\n'));
  const std::string_view message = all.substr(all.find("Cannot"), 20);

  struct Case {
    std::string_view part;
    bool shared;
  };
  const std::string outside(first_line);
  const Case cases[] = {
      {first_line, true},
      {message, true},
      {all, true},                                           // the whole of it
      {all.substr(all.size() - 16), true},                   // the end, just long enough
      {all.substr(3, 15), false},                            // short: held in place
      {outside, false},                                      // equal text elsewhere
  };
  std::vector<cq::IssueText> parts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    auto part = cq::IssueText::part_of(*whole, c.part);
    EXPECT_EQ(part.view(), c.part);
    EXPECT_EQ(part.data() == c.part.data(), c.shared);
    parts.push_back(std::move(part));
  }
  auto part_of_part = cq::IssueText::part_of(parts[0], first_line.substr(4, 20));
  EXPECT_EQ(part_of_part.data(), first_line.data() + 4);
  EXPECT_EQ(part_of_part, first_line.substr(4, 20));
  // Past the end of the part asked about, though inside the text it shares: a copy.
  const std::string_view across(first_line.data() + 10, first_line.size());
  auto past_end = cq::IssueText::part_of(parts[0], across);
  EXPECT_NE(past_end.data(), across.data());
  EXPECT_EQ(past_end, across);

  const std::string expected_line(first_line);
  whole.reset();  // the parts keep the text
  EXPECT_EQ(parts[0], expected_line);
  EXPECT_EQ(part_of_part, expected_line.substr(4, 20));
  const cq::IssueText copy = parts[1];
  parts.clear();
  EXPECT_EQ(copy, "Cannot find name 'x'");
  EXPECT_EQ(halvo::json::to_text(copy), R"("Cannot find name 'x'")");

  // A whole held in place or pointed to has no parts.
  const auto small = cq::IssueText("0123456789");
  EXPECT_NE(cq::IssueText::part_of(small, small.view()).data(), small.data());
  static const std::string fixed_text(40, 'f');
  const auto fixed = cq::IssueText::fixed(fixed_text);
  EXPECT_NE(cq::IssueText::part_of(fixed, fixed.view()).data(), fixed.data());
}

}  // namespace
