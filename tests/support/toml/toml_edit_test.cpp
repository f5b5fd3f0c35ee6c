// The in-place TOML editor: one value changes, every other byte stays, and
// what it writes reads back as written.
#include "support/toml/toml_edit.h"
#include "testkit/result_matchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace halvo::toml {
namespace {

using ::testing::HasSubstr;

// The key is found whether it is written under a table header, as a dotted key or inside an inline
// table. The replacement covers the old value with its quotes, so literal and multi-line strings
// come back as plain double-quoted ones. The byte order mark, CRLF line ends, spacing and trailing
// comments must survive.
TEST(TomlEdit, OnlyTheValueOfTheKeyChanges) {
  struct Case {
    std::string before, after;
  };
  const Case cases[] = {
      // A key whose name ends in "version" is another key.
      {"[package]\nname = \"app\"\nrust-version = \"1.70\"\nversion = \"1.0.0\" # keep me\n",
       "[package]\nname = \"app\"\nrust-version = \"1.70\"\nversion = \"2.1.0\" # keep me\n"},
      {"# top\n\n[package]\nversion='1.0.0'   # literal\n\n[dependencies]\nversion = \"9\"\n",
       "# top\n\n[package]\nversion=\"2.1.0\"   # literal\n\n[dependencies]\nversion = \"9\"\n"},
      {"package.name = \"app\"\npackage.version = \"1.0.0\"\n", "package.name = \"app\"\npackage.version = \"2.1.0\"\n"},
      {"package = { name = \"caf\xc3\xa9\", version = \"1.0.0\" }\n",
       "package = { name = \"caf\xc3\xa9\", version = \"2.1.0\" }\n"},
      {"[package]\nversion = \"\"\"\n1.0.0\"\"\"\nname = \"x\"\n", "[package]\nversion = \"2.1.0\"\nname = \"x\"\n"},
      {"\xef\xbb\xbf[package]\r\nversion = \"1.0.0\"\r\n", "\xef\xbb\xbf[package]\r\nversion = \"2.1.0\"\r\n"},
  };
  for (const auto& c : cases) {
    auto doc = Document::parse(c.before);
    ASSERT_THAT(doc, IsOk()) << c.before;
    auto edited = doc->with_string({"package", "version"}, "2.1.0");
    ASSERT_THAT(edited, IsOk()) << c.before;
    EXPECT_EQ(*edited, c.after);
  }
}

// Only a text value can be replaced. The dotted key version.workspace makes version a table and
// the edition is a number, so with_string refuses both and names the dotted path.
TEST(TomlEdit, KindsAndRefusals) {
  auto doc = Document::parse(
      "[package]\nversion.workspace = true\nedition = 2021\n[dependencies]\nserde = { version = \"1\" }\n");
  ASSERT_THAT(doc, IsOk());
  EXPECT_EQ(doc->kind({"package", "version"}), ValueKind::table);
  EXPECT_EQ(doc->kind({"package", "edition"}), ValueKind::other);
  EXPECT_EQ(doc->kind({"dependencies", "serde", "version"}), ValueKind::string);
  // A path that tries to go on below a string is absent; it is not an error.
  EXPECT_EQ(doc->kind({"dependencies", "serde", "version", "deeper"}), ValueKind::absent);
  EXPECT_EQ(doc->kind({"workspace", "package", "version"}), ValueKind::absent);
  EXPECT_EQ(doc->string_at({"dependencies", "serde", "version"}), "1");
  EXPECT_EQ(doc->with_string({"package", "version"}, "2").error().text(), "No text value at package.version");
  EXPECT_EQ(doc->with_string({"package", "edition"}, "2").error().text(), "No text value at package.edition");

  auto broken = Document::parse("[package]\nversion = \"1\nname = \"x\"\n");
  ASSERT_FALSE(broken);
  EXPECT_THAT(broken, HasError(HasSubstr(" at line 2 column ")));
}

TEST(TomlEdit, AwkwardTextsReadBackAsWritten) {
  // The length is passed for the text with a NUL, because the constructor would otherwise stop at
  // that byte and the case would test only "nul".
  const std::string texts[] = {
      "a\"b\\c",          "tab\there\nnew line\r",       std::string("nul\0x", 5), "\x01\x1f\x7f",
      "\xc2\x81\xc2\x85", "\xe2\x80\xa8\xe2\x80\xa9",     "\xef\xbf\xbf\xef\xbb\xbf", "",
  };
  auto doc = Document::parse("[dependencies] # deps\nsqlx = \"0.7\" # db\n");
  ASSERT_THAT(doc, IsOk());
  for (const auto& t : texts) {
    // Each round edits the same parsed document, so a text written in one round must not show up
    // in the next.
    auto edited = doc->with_string({"dependencies", "sqlx"}, t);
    ASSERT_THAT(edited, IsOk());
    // The checks on both ends prove the surroundings stayed the same; parsing again proves the
    // escapes stand for the original text.
    EXPECT_TRUE(edited->starts_with("[dependencies] # deps\nsqlx = \"")) << *edited;
    EXPECT_TRUE(edited->ends_with("\" # db\n")) << *edited;
    auto again = Document::parse(*edited);
    ASSERT_THAT(again, IsOk());
    EXPECT_EQ(again->string_at({"dependencies", "sqlx"}), t);
  }
  // A quote and a backslash each get a backslash, while DEL is written as a four-digit Unicode
  // escape.
  EXPECT_EQ(quote("a\"\\\x7f"), "\"a\\\"\\\\\\u007F\"");
}

}  // namespace
}  // namespace halvo::toml
