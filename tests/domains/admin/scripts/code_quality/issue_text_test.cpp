// The compact text of an issue's fields: whatever form it takes (in place, on the heap,
// pointing to a fixed text), it reads, compares, copies and writes as the text it holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domains/admin/scripts/code_quality/code_issue.h"
#include "support/json/json.h"

namespace cq = halvo::admin::code_quality;

namespace {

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
      moved = moved;  // NOLINT: assigning a text to itself keeps it
      EXPECT_EQ(moved, text);
      moved.clear();
      EXPECT_EQ(moved, "");
    }
    auto read = halvo::json::from_text<cq::IssueText>(halvo::json::to_text(text));
    ASSERT_TRUE(read);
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

}  // namespace
