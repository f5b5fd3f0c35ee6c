/*
 * Turns the warning that an assigned value is never read into a CodeIssue carrying the variable's
 * name. A matched line yields name, text and location together; the text is then searched for the
 * variable's declaration and for compiler hints. Most hints map to a fixed sentence, while the one
 * proposing an underscore name is rewritten with that name.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// Each pattern has the variable's name as group 1, which parse() relies on for the metadata.
UnusedAssignmentParser::UnusedAssignmentParser()
    : RustWarningParser({
          R"(warning:\s*value assigned to `([^`]+)` is never read)",
          R"(warning\[unused_assignments\]:\s*value assigned to `([^`]+)` is never read)",
          R"(warning:\s*`([^`]+)` is assigned a value that is never read)",
          R"(warning:\s*assignment to `([^`]+)` is never read)",
          R"(warning:\s*variable `([^`]+)` is assigned to, but never used)",
          R"(warning:\s*`([^`]+)` is assigned to, but never used)",
      }) {}

std::optional<CodeIssue> UnusedAssignmentParser::parse(std::string_view line,
                                                       std::optional<std::string_view> context) const {
  auto warning = match_named(line, context);
  if (!warning) return std::nullopt;
  const auto& [name, text, loc] = *warning;
  // This asks for the `let mut` declaration; a text quoting only a later `x = 5;` has no such
  // line, and the location then stands in for the code.
  const auto code_line = first_line_with(text, "let mut", "=");

  // Static, so that the lambda below can use it without a capture; it has to be declared before
  // the rules that name it.
  static const auto underscore = regex::Regex::must("note: consider using `_([^`]+)` instead");
  static const std::vector<HintRule> rules = {
      fixed_hint("help: maybe it is overwritten before being read?", "",
                 "Check if the variable is overwritten before being read"),
      fixed_hint("help:", "remove this assignment", "Remove the unused assignment"),
      fixed_hint("note:", "unused_assignments", "Consider removing the assignment if not needed"),
      HintRule{"note: consider using `_", "",
               [](std::string_view l) -> std::optional<std::string> {
                 // The group leaves out the underscore, which is put back here: "note: consider
                 // using `_count` instead" gives "Use '_count' instead to suppress the warning". A
                 // note without the closing words gets the general advice.
                 if (auto u = underscore.find(l)) return "Use '_" + u->get(1) + "' instead to suppress the warning";
                 return std::string("Consider prefixing with underscore to suppress the warning");
               }},
  };
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue("unused_assignment", "unused_assignments", loc);
  issue.message = "Value assigned but never read";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  issue.metadata = json::Value{{"variable_name", name}};
  return issue;
}

}  // namespace halvo::code_quality
