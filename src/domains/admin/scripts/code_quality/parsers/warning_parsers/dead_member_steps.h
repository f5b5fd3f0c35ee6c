#pragma once
// The steps shared by the parsers of unused impl members (associated items, methods,
// associated functions): names from the header, a fn line, hints and a name suggestion.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::admin::code_quality {

struct DeadMemberKind {
  std::string_view kind;             // kind id
  std::string_view noun;             // "Method"
  std::string_view metadata_key;     // "method_names"
  std::string_view name_suggestion;  // "Consider removing unused method(s): "
  std::string_view note_text;        // hint for the dead_code note
  std::string_view remove_marker;    // "remove this method"
  std::string_view remove_text;
  std::string_view prefix_text;
};

std::optional<CodeIssue> parse_dead_members(const DeadMemberKind& kind, const PatternList& patterns,
                                            const FileExtractor& extractor, std::string_view line,
                                            std::optional<std::string_view> context);

}  // namespace halvo::admin::code_quality
