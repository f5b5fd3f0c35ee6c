/*
 * Turns a warning about unnecessary parentheses into a CodeIssue that records which construct they
 * surround. parse() matches the line, gathers the text and location, and then collects suggestions
 * by three hint rules. One of these rules builds its advice from the line it is given, the other
 * two answer with fixed sentences.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

UnnecessaryParensParser::UnnecessaryParensParser()
    : RustWarningParser({
          R"(warning:\s*unnecessary parentheses around `if` condition)",
          R"(warning\[unused_parens\]:\s*unnecessary parentheses around `if` condition)",
          R"(warning:\s*unnecessary parentheses around `([^`]+)` condition)",
          R"(warning:\s*`([^`]+)` has unnecessary parentheses)",
      }) {}

std::optional<CodeIssue> UnnecessaryParensParser::parse(std::string_view line,
                                                        std::optional<std::string_view> context) const {
  auto m = match_rule_b(patterns_, line);
  if (!m) return std::nullopt;
  // The wordings that spell out `if` capture nothing, so a missing group means `if`; "around
  // `while` condition" gives `while`.
  const std::string construct = m->match.has(1) ? m->match.get(1) : std::string("if");
  const auto text = text_of(line, context);
  const auto loc = file_extractor_.extract_location(text);
  // Looks for an `if` with its parenthesis; when the text quotes none, `actual_code` is made from
  // the location instead.
  const auto code_line = first_line_with(text, "if (", ")");
  static const std::vector<HintRule> rules = {
      HintRule{"~", "if",
               [](std::string_view l) -> std::optional<std::string> {
                 // Drops each tilde and keeps the other characters, so that `~~if ready~~` becomes
                 // "Remove parentheses: if ready".
                 std::string without;
                 for (char c : l)
                   if (c != '~') without.push_back(c);
                 return "Remove parentheses: " + trimmed(without);
               }},
      fixed_hint("help:", "remove these parentheses", "Remove the unnecessary parentheses"),
      fixed_hint("note:", "unused_parens", "Consider removing unnecessary parentheses"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue("unnecessary_parens", "unused_parens", loc);
  issue.message = "Unnecessary parentheses around condition";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  issue.metadata = json::Value{{"condition_type", construct}};
  return issue;
}

}  // namespace halvo::code_quality
