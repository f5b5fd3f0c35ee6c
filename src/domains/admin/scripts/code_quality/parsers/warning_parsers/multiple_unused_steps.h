#pragma once
// The steps shared by the parsers of the grouped "multiple ... are never used" warning:
// the names come from the public functions the block quotes.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::admin::code_quality {

struct MultipleUnusedKind {
  std::string_view kind;
  std::string_view message;
  std::string_view metadata_key;
};

std::optional<CodeIssue> parse_multiple_unused(const MultipleUnusedKind& kind, const std::vector<HintRule>& rules,
                                               const PatternList& patterns,
                                               const FileExtractor& extractor, std::string_view line,
                                               std::optional<std::string_view> context);

}  // namespace halvo::admin::code_quality
