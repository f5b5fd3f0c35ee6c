// An issue's metadata kept as its written text: the type checker's metadata written
// straight to text is the text of the same object built as a value, and a kept value
// reads back and writes as the value it was made from.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "domains/admin/code_analysis/code_quality/code_issue.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parser.h"
#include "support/json/json.h"

namespace cq = halvo::code_quality;
using halvo::json::Value;

namespace {

// The metadata as a value: the code and type first, then each name in turn, as before.
Value as_value(std::string_view code, std::string_view type, const std::vector<cq::NamedValue>& names) {
  Value meta = Value::object();
  meta["error_code"] = std::string(code);
  meta["issue_type"] = std::string(type);
  for (const auto& [key, value] : names) meta[std::string(key)] = value ? Value(*value) : Value(nullptr);
  return meta;
}

TEST(IssueMetadata, TypeCheckerMetadataTextIsTheValueWritten) {
  struct Case {
    std::string code;
    std::string type;
    std::vector<cq::NamedValue> names;
  };
  const std::vector<Case> cases = {
      {"TS2345", "argument_type_mismatch", {{"argument_type", "string"}, {"parameter_type", "number"}}},
      {"TS2304", "name_resolution", {}},
      {"TS18048", "possibly_undefined", {{"variable_name", std::nullopt}}},
      // Escapes, control bytes, non-ASCII text and an empty text.
      {"TS2322", "t\"q\\", {{"zeta", "line\nnext\t\x01"}, {"alpha", "Grüße ✓"}, {"mid", ""}}},
      // Keys that sort before, between and after the fixed ones; upper case before lower.
      {"TS1", "x", {{"issue_typf", "a"}, {"error_cod", "b"}, {"Z", "c"}, {"_", "d"}, {"", "e"}}},
      // A key given twice, and names that take the fixed keys: the last value counts.
      {"TS2", "y", {{"dup", "first"}, {"dup", std::nullopt}, {"error_code", "mine"}, {"issue_type", std::nullopt}}},
      // More names than the room kept on the stack.
      {"TS3", "z", {{"k1", "1"}, {"k2", "2"}, {"k3", "3"}, {"k4", "4"}, {"k5", "5"}, {"k6", "6"}, {"k7", "7"},
                    {"k8", "8"}, {"k9", "9"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    cq::IssueMetadata written;
    switch (c.names.size()) {  // the names come as a braced list in the parsers
      case 0: written = cq::typescript_metadata(c.code, c.type); break;
      case 1: written = cq::typescript_metadata(c.code, c.type, {c.names[0]}); break;
      case 2: written = cq::typescript_metadata(c.code, c.type, {c.names[0], c.names[1]}); break;
      case 3: written = cq::typescript_metadata(c.code, c.type, {c.names[0], c.names[1], c.names[2]}); break;
      case 4:
        written = cq::typescript_metadata(c.code, c.type, {c.names[0], c.names[1], c.names[2], c.names[3]});
        break;
      case 5:
        written =
            cq::typescript_metadata(c.code, c.type, {c.names[0], c.names[1], c.names[2], c.names[3], c.names[4]});
        break;
      default:
        written = cq::typescript_metadata(c.code, c.type,
                                          {c.names[0], c.names[1], c.names[2], c.names[3], c.names[4], c.names[5],
                                           c.names[6], c.names[7], c.names[8]});
    }
    const Value expected = as_value(c.code, c.type, c.names);
    EXPECT_EQ(written.written().view(), halvo::json::write(expected));
    EXPECT_EQ(written.value(), expected);
  }
}

TEST(IssueMetadata, KeptValueReadsAndWritesAsTheValue) {
  const Value nested{{"zeta", 1}, {"alpha", Value{{"y", 1.5}, {"b", Value::array({"x", nullptr, true})}}}};
  for (const Value& v : {nested, Value::object(), Value("text"), Value(nullptr)}) {
    SCOPED_TRACE(halvo::json::write(v));
    const cq::IssueMetadata kept(v);
    EXPECT_EQ(kept, v);
    EXPECT_EQ(kept.value(), v);
    EXPECT_EQ(halvo::json::to_text(kept), halvo::json::to_text(v));
    auto read = halvo::json::from_text<cq::IssueMetadata>(halvo::json::to_text(v));
    ASSERT_THAT(read, halvo::test::IsOk());
    EXPECT_EQ(*read, kept);
  }
  const cq::IssueMetadata kept(nested);
  EXPECT_EQ(kept["zeta"], 1);
  EXPECT_EQ(halvo::json::write(kept["alpha"]), R"({"b":["x",null,true],"y":1.5})");
}

}  // namespace
