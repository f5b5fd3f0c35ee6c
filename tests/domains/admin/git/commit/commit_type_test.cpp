// The commit type record, its JSON shapes and the built-in catalogue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "domains/admin/git/commit/models/commit_type.h"
#include "support/json/json.h"
#include "testkit/result_matchers.h"

namespace halvo::commit {
namespace {

using ::testing::HasSubstr;

// Checks the record in memory, without a file: the built-in catalogue, the two JSON field orders,
// what the reader accepts and refuses, and the analysis record. `find` returns a copy, so it may
// be given a temporary list. For an unknown key it records a failure and returns an empty record,
// which lets the test run on to its remaining checks.
CommitType find(const std::vector<CommitType>& types, std::string_view key) {
  for (const auto& t : types)
    if (t.key == key) return t;
  ADD_FAILURE() << "no type " << key;
  return {};
}

TEST(CommitTypeCatalogue, FourteenBuiltInTypes) {
  auto types = default_commit_types();
  ASSERT_EQ(types.size(), 14u);
  EXPECT_EQ(types.front().key, "feat");
  EXPECT_EQ(types.back().key, "wip");
  for (const auto& t : types) {
    EXPECT_FALSE(t.is_custom) << t.key;
    EXPECT_TRUE(t.is_active) << t.key;
    // Because of this, the `custom` category lists nothing until a type is added under it.
    EXPECT_NE(t.category, CommitCategory::Custom) << t.key;
  }
  EXPECT_EQ(find(types, "refactor").category, CommitCategory::Feature);
  EXPECT_EQ(find(types, "wip").category, CommitCategory::Feature);
  EXPECT_EQ(find(types, "ci").category, CommitCategory::Build);
  EXPECT_EQ(find(types, "hotfix").category, CommitCategory::Bugfix);
  EXPECT_EQ(find(types, "revert").category, CommitCategory::Bugfix);
  // `size()` counts UTF-8 bytes, not characters, so these lines pin the full encoded length; an
  // emoji that lost a trailing code point would be shorter.
  EXPECT_EQ(find(types, "refactor").emoji.size(), 6u);
  EXPECT_EQ(find(types, "build").emoji.size(), 7u);
  // Non-ASCII texts are written as they are, not as escapes.
  auto text = json::to_text(types);
  EXPECT_NE(text.find("\"Neue Funktionalität\""), std::string::npos);
  EXPECT_NE(text.find("\"Änderung rückgängig machen\""), std::string::npos);
}

TEST(CommitTypeCatalogue, WrittenShapes) {
  auto fix = find(default_commit_types(), "fix");
  // Writing the record directly keeps its own field order. Going through a JSON value, as below,
  // sorts the fields by name, so the two texts differ although they hold the same data.
  EXPECT_EQ(json::to_text(fix),
            R"({"key":"fix","name":"Bugfix","emoji":"🐛","description":"Bugfix","category":"Bugfix","is_custom":false,"is_active":true})");
  EXPECT_EQ(json::write(json::to_value(fix)),
            R"({"category":"Bugfix","description":"Bugfix","emoji":"🐛","is_active":true,"is_custom":false,"key":"fix","name":"Bugfix"})");
  // Every shape reads back as the same record.
  auto all = default_commit_types();
  EXPECT_EQ(json::from_text<std::vector<CommitType>>(json::to_pretty_text(all)).value(), all);
  EXPECT_EQ(json::from_text<std::vector<CommitType>>(json::to_text(all)).value(), all);
  EXPECT_EQ(json::from_value<CommitType>(json::to_value(fix)).value(), fix);
}

TEST(CommitTypeCatalogue, Reading) {
  // Leaves out `category` and `is_active`, which the cases add in their own forms. `is_custom`
  // comes before `category` here, so reading an object does not depend on field order.
  const std::string base = R"("key":"k","name":"N","emoji":"e","description":"d","is_custom":true)";
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  // Unknown fields are skipped, but repeated or missing ones are errors. A category is read from
  // its exact name or from an object with that name as key and null as value. A number does not
  // pass as a boolean, and the array form needs all seven values in record order.
  const std::vector<Case> cases{
      {"{" + base + R"(,"category":"Custom","is_active":true,"extra":{"x":[1]}})", ""},
      {"{" + base + R"(,"category":{"Custom":null},"is_active":false})", ""},
      {"{" + base + R"(,"category":"Custom"})", "missing field `is_active`"},
      {"{" + base + R"(,"category":"feature","is_active":true})", "unknown variant `feature`"},
      {"{" + base + R"(,"category":"Refactoring","is_active":true})", "unknown variant `Refactoring`"},
      {"{" + base + R"(,"category":"Custom","is_active":1})", "invalid type: integer `1`, expected a boolean"},
      {"{" + base + R"(,"key":"again","category":"Custom","is_active":true})", "duplicate field `key`"},
      {R"(["k","N","e","d","Custom",true,true])", ""},
      {R"(["k","N","e","d","Custom",true])", "struct CommitType with 7 elements"},
      {R"("k")", "expected struct CommitType"},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<CommitType>(c.text);
    if (c.error.empty()) {
      ASSERT_THAT(r, IsOk()) << c.text;
      // Each case that reads describes the key `k` under Custom, so the same two checks fit them
      // all.
      EXPECT_EQ(r->key, "k");
      EXPECT_EQ(r->category, CommitCategory::Custom);
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_THAT(r, HasError(HasSubstr(c.error)));
    }
  }
}

TEST(CommitTypeCatalogue, AiCommitAnalysis) {
  auto r = json::from_text<AiCommitAnalysis>(
      R"({"commit_type":"feat","description":"d","breaking_change":false,"confidence":0.5,"suggestions":["a"],"reasoning":"r","more":1})");
  ASSERT_THAT(r, IsOk());
  // Absent optional fields read as empty, while `confidence`, left out further down, is required.
  EXPECT_FALSE(r->scope);
  EXPECT_FALSE(r->breaking_description);
  EXPECT_FLOAT_EQ(r->confidence, 0.5f);
  auto missing = json::from_text<AiCommitAnalysis>(
      R"({"commit_type":"feat","description":"d","breaking_change":false,"suggestions":[],"reasoning":"r"})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text().find("missing field `confidence`"), std::string::npos);
}

}  // namespace
}  // namespace halvo::commit
