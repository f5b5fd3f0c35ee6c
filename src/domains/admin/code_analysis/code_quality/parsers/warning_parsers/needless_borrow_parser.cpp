/*
 * Turns a Rust warning about a needless borrow or an unnecessary `to_string` into a CodeIssue. The
 * line alone decides whether the parser applies and which message is given, while the context,
 * when there is one, supplies the location, the hints and the quoted code. Only the fact of a
 * match is used, not which pattern matched, so the order of the patterns does not change the
 * result.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {
namespace {

constexpr std::string_view kNoCode = "needless_borrow_code";

// The quoted source line whose number the warning gives, when it holds a borrow or a
// `to_string` call; else a fixed placeholder.
std::string find_needless_borrow_line(std::string_view text, std::optional<std::uint32_t> n) {
  // Zero is treated like a missing number, so the lookup below is asked only for numbers from 1
  // up.
  if (text.empty() || !n || *n == 0) return std::string(kNoCode);
  auto quoted = find_numbered_line(text, n);
  if (!quoted) return std::string(kNoCode);
  // Needs a character other than ")" after the ampersand, so "foo(&x)" fits and "(&)" does not.
  static const auto borrow = regex::Regex::must(R"(&([^)]+))");
  static const auto to_string = regex::Regex::must(R"(([^)]+\.to_string\(\)))");
  // The line is returned with its gutter, as in "12 | foo(&x)", since find_numbered_line does not
  // cut at the bar.
  if (borrow.is_match(*quoted) || to_string.is_match(*quoted)) return *quoted;
  return std::string(kNoCode);
}

}  // namespace

NeedlessBorrowParser::NeedlessBorrowParser()
    : RustWarningParser({
          R"(warning:\s*this expression creates a reference which is immediately dereferenced)",
          R"(warning\[needless_borrow\]:\s*this expression creates a reference which is immediately dereferenced)",
          R"(warning:\s*unnecessary use of `to_string`)",
          R"(warning\[needless_borrow\]:\s*unnecessary use of `to_string`)",
          R"(warning:\s*this expression creates a reference which is immediately dereferenced by the compiler)",
          R"(warning:\s*this expression creates a reference)",
          R"(WARNING\s+this expression creates a reference which is immediately dereferenced)",
          R"(WARNING\s+unnecessary use of `to_string`)",
          R"(WARNING\s+this expression creates a reference which is immediately dereferenced by the compiler)",
          R"(WARNING\s+this expression creates a reference)",
      }) {}

std::optional<CodeIssue> NeedlessBorrowParser::parse(std::string_view line,
                                                     std::optional<std::string_view> context) const {
  if (!match_rule_b(patterns_, line)) return std::nullopt;
  const auto text = text_of(line, context);
  const auto loc = file_extractor_.extract_location(text);

  static const auto change_to = regex::Regex::must(R"(help: change this to:\s*`([^`]+)`)");
  // Order matters: a "help: change this to:" line is claimed by the first rule even when it has no
  // backticked text, and so gives no suggestion although it may mention `to_string`. The list is
  // static because its address is part of the key in collect_hint_suggestions, and the first rule
  // has no fixed text to tell it apart.
  static const std::vector<HintRule> rules = {
      HintRule{"help: change this to:", "",
               [](std::string_view l) -> std::optional<std::string> {
                 if (auto c = change_to.find(l)) return "Change to: " + c->get(1);
                 return std::nullopt;
               }},
      fixed_hint("needless_borrow", "", "Remove unnecessary borrow operator (&)"),
      fixed_hint("to_string", "", "Remove unnecessary to_string() call"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);
  // Keeps the suggestions from being empty when no line of the text fits a rule.
  if (suggestions.empty()) suggestions.emplace_back(std::string_view("Remove unnecessary borrow or to_string call"));

  CodeIssue issue = full_location_issue("needless_borrow", "needless_borrow", loc);
  if (contains(line, "to_string"))
    issue.message = "Unnecessary use of `to_string`";
  else if (contains(line, "reference which is immediately dereferenced"))
    issue.message = "Needless borrow - reference immediately dereferenced";
  else
    issue.message = "Needless borrow warning";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = find_needless_borrow_line(text, loc.line);
  // Replaces the bare line number that full_location_issue put here.
  issue.raw_line = trimmed(line);
  issue.metadata = json::Value::object();
  return issue;
}

}  // namespace halvo::code_quality
