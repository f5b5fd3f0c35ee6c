#pragma once
// The family of type-checker errors that name what they are about: the line is the
// kind's when it holds one of the kind's markers; the message is what follows the
// code, the first of the kind's patterns that matches it names its groups, and the
// names lead to suggestions and to the metadata. One row of the table in
// typescript_named_steps.cpp per kind, read by the family's steps there.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parser.h"

namespace halvo::code_quality {

struct TypeScriptNamedPattern {
  std::string_view text;
  std::vector<std::string_view> groups;  // the names that groups 1, 2, … give
};

struct TypeScriptNamedKind {
  std::string_view kind;  // kind id
  TypeScriptKind texts;
  // The line is the kind's when it holds all the parts of one of these.
  std::vector<std::vector<std::string_view>> markers;
  std::string_view fallback;  // the message of a line without any ":"
  std::vector<TypeScriptNamedPattern> patterns;
  std::vector<std::string_view> names;  // in the metadata; null when no group gave one
  SharedList suggestions;               // held once, shared by all issues of the kind
  std::vector<TypeScriptHint> hints;    // after the fixed suggestions
  std::string_view metadata_type;
  std::vector<std::string_view> keywords{};  // one of them on the quoted source line, when given

  static const std::vector<TypeScriptNamedKind>& table();
  std::vector<std::string_view> pattern_texts() const;
  std::optional<CodeIssue> parse(const TypeScriptParser& parser, std::string_view text,
                                 std::optional<std::string_view> context) const;
};

}  // namespace halvo::code_quality
