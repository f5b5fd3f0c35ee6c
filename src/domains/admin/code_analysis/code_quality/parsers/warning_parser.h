#pragma once
// The contract of every warning parser: given one line of a warning block and the
// whole block, an issue or nothing. Parsers are immutable and thread-safe.
#include <optional>
#include <string_view>

#include "domains/admin/code_analysis/code_quality/code_issue.h"

namespace halvo::code_quality {

class WarningParser {
 public:
  virtual ~WarningParser() = default;
  // `context` is the whole warning block (its lines joined with "\n"), when known.
  virtual std::optional<CodeIssue> parse(std::string_view line, std::optional<std::string_view> context) const = 0;
  // The parser's kind id: the group key and tab id of its issues.
  virtual std::string_view name() const = 0;
};

}  // namespace halvo::code_quality
