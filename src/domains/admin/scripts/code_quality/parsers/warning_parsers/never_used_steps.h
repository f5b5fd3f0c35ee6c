#pragma once
// The steps shared by the constant and function never-used parsers.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::admin::code_quality {

struct NeverUsedKind {
  std::string_view kind;
  std::string_view keyword;       // source-line keyword
  std::string_view noun;          // "Constant"
  std::string_view metadata_key;  // "constant_name"
};

std::optional<CodeIssue> parse_never_used(const NeverUsedKind& kind, const std::vector<HintRule>& rules,
                                          const PatternList& patterns, const FileExtractor& extractor,
                                          std::string_view line, std::optional<std::string_view> context);

}  // namespace halvo::admin::code_quality
