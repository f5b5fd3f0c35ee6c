/*
 * Turns the warning about struct fields that are never read into a CodeIssue. The capture may be
 * one field or a whole list, which parse() splits into names for the message, the last suggestion
 * and the metadata. Hint rules add advice from the compiler's notes, such as the one about a
 * derived `Debug`.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// The first pattern accepts a single backticked name, so "fields `a` and `b` are never read" fails
// it; the fifth captures everything between `fields` and "are never read" for such lists.
UnusedStructFieldsParser::UnusedStructFieldsParser()
    : RustWarningParser({
          R"(warning:\s*fields `([^`]+)` are never read)",
          R"(warning\[dead_code\]:\s*fields `([^`]+)` are never read)",
          R"(warning:\s*field `([^`]+)` is never read)",
          R"(warning:\s*`([^`]+)` is never read)",
          R"((?i)warning(?:\[dead_code\])?:\s*fields?\s+(.+?)\s+are never read)",
          R"((?i)warning(?:\[dead_code\])?:\s*field\s+`([^`]+)`\s+is never read)",
      }) {}

std::optional<CodeIssue> UnusedStructFieldsParser::parse(std::string_view line,
                                                         std::optional<std::string_view> context) const {
  auto warning = match_named(line, context);
  if (!warning) return std::nullopt;
  const auto& [captured, text, loc] = *warning;
  const auto names = backticked_names(captured);
  const std::string fields = names.empty() ? captured : join(names, ", ");
  // The code shown is the line that opens the struct, not the line of the field.
  const auto code_line = first_line_with(text, "struct", "{");

  static const std::vector<HintRule> rules = {
      fixed_hint("note:", "dead_code", "Consider removing unused fields or add #[allow(dead_code)] attribute"),
      fixed_hint("has a derived impl for the trait", "Debug",
                 "Fields are used in Debug trait but ignored during dead code analysis"),
      fixed_hint("intentionally ignored during dead code analysis", "",
                 "These fields are intentionally ignored - consider if they are truly needed"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);
  suggestions.push_back("Consider removing unused field(s): " + fields);

  CodeIssue issue = full_location_issue("unused_struct_fields", "dead_code", loc);
  // Two names give "Struct fields are never read: a, b"; a single one gives "Struct field".
  issue.message = std::string(names.size() >= 2 ? "Struct fields" : "Struct field") + " are never read: " + fields;
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  json::Value meta = json::Value::object();
  // Readers of `field_names` have to accept two shapes: a list when names were found in backticks,
  // otherwise the captured text as one string.
  if (!names.empty())
    meta["field_names"] = names;
  else
    meta["field_names"] = fields;
  issue.metadata = std::move(meta);
  return issue;
}

}  // namespace halvo::code_quality
