/*
 * Holds the rows for constants and functions that are reported as unused, and the single parse
 * that serves them both. The parser passed in does the matching and yields name, text and
 * location; the row adds the keyword, the wording, the metadata key and the hints. Parser and row
 * must therefore belong to the same kind, or the issue would mix the two.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/never_used_steps.h"

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// Built on the first call and kept for good, so references to rows stay valid and the address of
// each hint list, which is part of the key in collect_hint_suggestions, does not change. In a new
// row, group 1 of each pattern must capture the name.
const std::vector<NeverUsedKind>& NeverUsedKind::table() {
  static const std::vector<NeverUsedKind> kinds = {
      {"constant_never_used", "const", "Constant", "constant_name",
       {
           R"(warning:\s*constant `([^`]+)` is never used)",
           R"(warning\[dead_code\]:\s*constant `([^`]+)` is never used)",
           R"(warning:\s*constant `([^`]+)` is never called)",
           R"(warning\[dead_code\]:\s*constant `([^`]+)` is never called)",
       },
       {
           fixed_hint("note:", "dead_code",
                      "Consider removing the unused constant or add #[allow(dead_code)] attribute"),
           fixed_hint("help:", "remove this constant", "Remove the unused constant"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the constant name with underscore to suppress the warning"),
       }},
      {"function_never_used", "fn", "Function", "function_name",
       {
           R"(warning:\s*function `([^`]+)` is never used)",
           R"(warning\[dead_code\]:\s*function `([^`]+)` is never used)",
           R"(warning:\s*function `([^`]+)` is never called)",
           R"(warning\[dead_code\]:\s*function `([^`]+)` is never called)",
       },
       {
           fixed_hint("note:", "dead_code",
                      "Consider removing the unused function or add #[allow(dead_code)] attribute"),
           fixed_hint("help:", "remove this function", "Remove the unused function"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the function name with underscore to suppress the warning"),
       }},
  };
  return kinds;
}

std::optional<CodeIssue> NeverUsedKind::parse(const RustWarningParser& parser, std::string_view line,
                                              std::optional<std::string_view> context) const {
  auto warning = parser.match_named(line, context);
  if (!warning) return std::nullopt;
  const auto& [name, text, loc] = *warning;
  // The keyword counts only in the fallback pass: a gutter line with the right number is taken
  // whatever it holds.
  const auto source = find_source_line(text, loc.line, {keyword});
  auto suggestions = collect_hint_suggestions(text, hints);

  CodeIssue issue = full_location_issue(kind, "dead_code", loc);
  // The wording is the same for both forms: "function `run` is never called" also becomes
  // "Function `run` is never used".
  issue.message = std::string(noun) + " `" + name + "` is never used";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = source ? *source : number_or_unknown(loc);
  issue.metadata = json::Value{{std::string(metadata_key), name}};
  return issue;
}

}  // namespace halvo::code_quality
