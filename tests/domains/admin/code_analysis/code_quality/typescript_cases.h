#pragma once
// Helpers for the type-checker parser tests.
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::code_quality::test {

using Strings = std::vector<std::string>;

// The first line of `block`, offered with the whole block as context.
inline std::optional<CodeIssue> offer_head(const WarningParser& p, const std::string& block) {
  return p.parse(block.substr(0, block.find('\n')), std::string_view(block));
}

inline std::string metadata_text(const CodeIssue& issue) {
  return issue.metadata ? json::write(*issue.metadata) : std::string("absent");
}

// A JSON string for a name, or null.
inline std::string json_or_null(const char* name) {
  return name ? json::write(json::Value(name)) : std::string("null");
}

// `head` followed by `tail`.
inline Strings concat(Strings head, const Strings& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace halvo::code_quality::test
