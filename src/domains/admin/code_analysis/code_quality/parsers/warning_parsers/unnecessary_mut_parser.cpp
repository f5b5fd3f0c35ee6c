/*
 * Turns the warning that a variable does not need to be mutable into a CodeIssue. Some accepted
 * wordings name the variable and others do not, so parse() runs the match itself and treats the
 * name as optional. The code to show is searched for by its wording, while the extracted location
 * goes into the issue.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

UnnecessaryMutParser::UnnecessaryMutParser()
    : RustWarningParser({
          R"(warning:\s*variable does not need to be mutable)",
          R"(warning\[unnecessary_mut\]:\s*variable does not need to be mutable)",
          R"(warning:\s*`([^`]+)` does not need to be mutable)",
          R"(warning:\s*variable `([^`]+)` does not need to be mutable)",
          R"(WARNING\s+variable does not need to be mutable)",
          R"(WARNING\s+`([^`]+)` does not need to be mutable)",
          R"(WARNING\s+variable `([^`]+)` does not need to be mutable)",
      }) {}

std::optional<CodeIssue> UnnecessaryMutParser::parse(std::string_view line,
                                                     std::optional<std::string_view> context) const {
  auto m = match_rule_b(patterns_, line);
  if (!m) return std::nullopt;
  // The bare wording has no group 1 and leaves `unknown`; "variable `x` does not need to be
  // mutable" gives `x`.
  const std::string name = m->match.has(1) ? m->match.get(1) : std::string("unknown");
  const auto text = text_of(line, context);
  const auto loc = file_extractor_.extract_location(text);
  const auto code_line = first_line_with(text, "let mut", "=");
  // Static, so the rule is built once, on the first call that gets past the match.
  static const std::vector<HintRule> rules = {fixed_hint("help:", "remove this `mut`", "Remove the `mut` keyword")};
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue("unnecessary_mut", "unnecessary_mut", loc);
  issue.message = "Variable does not need to be mutable";
  issue.suggestions = std::move(suggestions);
  // A text that quotes no `let mut` line, as for a mutable parameter, shows the warning line
  // instead.
  issue.actual_code = code_line ? *code_line : std::string(line);
  issue.raw_line = trimmed(line);
  issue.metadata = json::Value{{"variable_name", name}};
  return issue;
}

}  // namespace halvo::code_quality
