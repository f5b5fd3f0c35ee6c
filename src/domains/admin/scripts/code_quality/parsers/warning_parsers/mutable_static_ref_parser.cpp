#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::admin::code_quality {
namespace {

// The static a quoted source line borrows: the name after the "&" that the warning's
// column points at, else after the line's first "&"; "unknown" when there is none.
std::string find_static_name(const std::optional<std::string>& code_line, std::optional<std::uint32_t> column) {
  if (!code_line) return "unknown";
  static const auto borrow = regex::Regex::must(R"(&\s*(?:raw\s+const\s+|mut\s+)?([A-Za-z_]\w*(?:::[A-Za-z_]\w*)*))");
  std::string_view line = *code_line;
  auto bar = line.find('|');
  std::string_view source = bar == std::string_view::npos ? line : line.substr(bar + 1);
  if (!source.empty() && source.front() == ' ') source.remove_prefix(1);
  if (column && *column >= 1 && *column - 1 < source.size()) {
    if (auto m = borrow.find(source, *column - 1); m && m->start() == *column - 1) return m->get(1);
  }
  if (auto m = borrow.find(source)) return m->get(1);
  return "unknown";
}

}  // namespace

MutableStaticRefParser::MutableStaticRefParser()
    : RustWarningParser({
          R"(warning:\s*creating a shared reference to mutable static)",
          R"(warning\[static_mut_refs\]:\s*creating a shared reference to mutable static)",
          R"(warning:\s*shared reference to mutable static)",
          R"(warning:\s*mutable static reference)",
      }) {}

std::optional<CodeIssue> MutableStaticRefParser::parse(std::string_view line,
                                                       std::optional<std::string_view> context) const {
  if (!match_rule_b(patterns_, line)) return std::nullopt;
  const auto text = text_of(line, context);
  const auto loc = file_extractor_.extract_location(text);
  // The quoted source line whose number the warning gives, when it takes a reference.
  auto code_line = find_numbered_line(text, loc.line);
  if (code_line && !contains(*code_line, "&")) code_line.reset();

  static const std::vector<HintRule> rules = {
      fixed_hint("note: shared references to mutable statics are dangerous", "",
                 "Shared references to mutable statics are dangerous and can cause undefined behavior"),
      fixed_hint("note: it's undefined behavior if the static is mutated", "",
                 "Avoid creating shared references to mutable statics to prevent undefined behavior"),
      // Newer compilers write "(part of `#[warn(rust_2024_compatibility)]`)" before "on by default".
      fixed_hint("note: `#[warn(static_mut_refs)]`", "on by default",
                 "Consider using atomic types or thread-safe alternatives instead of mutable statics"),
      fixed_hint("raw const", "", "Use raw const access instead of shared references for mutable statics"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue("mutable_static_ref", "static_mut_refs", loc);
  issue.message = "Creating a shared reference to mutable static";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : std::string(line);
  issue.raw_line = trimmed(line);
  issue.metadata = json::Value{{"static_name", find_static_name(code_line, loc.column)}};
  return issue;
}

}  // namespace halvo::admin::code_quality
