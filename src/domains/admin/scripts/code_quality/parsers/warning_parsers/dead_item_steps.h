#pragma once
// The steps shared by the parsers of one unused item named in backticks (trait, type
// alias, struct, static): the name, the first line with the item's keyword, and hints.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::admin::code_quality {

struct DeadItemKind {
  std::string_view kind;          // kind id
  std::string_view keyword;       // code line: first line holding it
  std::string_view message;       // fixed message
  std::string_view metadata_key;  // "trait_name"
  std::string_view also = {};     // when given, the code line must hold this too
};

// Rule-A match, location, code line and sorted hints; `rules` are the kind's hint rules.
std::optional<CodeIssue> parse_dead_item(const DeadItemKind& kind, const std::vector<HintRule>& rules,
                                         const PatternList& patterns, const FileExtractor& extractor,
                                         std::string_view line, std::optional<std::string_view> context);

}  // namespace halvo::admin::code_quality
