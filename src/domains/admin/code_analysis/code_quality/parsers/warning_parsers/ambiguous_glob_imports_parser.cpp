/*
 * Recognises rustc's ambiguous glob import warnings and builds one issue from a matching line. The
 * line decides whether there is an issue and which name it reports; the location, the suggestions
 * and the quoted code are then searched in the text that `text_of` gives for the line and its
 * block. The line number of the location also steers the search for the code to quote, so the
 * location has to come first.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {
namespace {

constexpr std::string_view kDefaultName = "ambiguous_glob_import";

// A glob re-export line of the block; else the quoted source line whose number the
// warning gives, when it holds a call or a use declaration; else the default name.
std::string find_ambiguous_import_line(std::string_view text, std::optional<std::uint32_t> n) {
  if (text.empty()) return std::string(kDefaultName);
  // The re-export is preferred wherever it stands in the text, even when the warning points to
  // another line.
  if (auto glob = first_line_with(text, "pub use", "::*")) return *glob;
  if (auto quoted = find_numbered_line(text, n)) {
    static const auto call = regex::Regex::must(R"((\w+)\s*\()");
    static const auto use = regex::Regex::must(R"(use\s+([^;]+))");
    // With a location of "--> src/a.rs:12:5" the number is 12: a quoted `foo();` passes as a call,
    // while a lone `}` passes neither test and leaves the default name.
    if (call.is_match(*quoted) || use.is_match(*quoted)) return *quoted;
  }
  return std::string(kDefaultName);
}

}  // namespace

// Some patterns capture the ambiguous name as group 1 and others have no group, so `parse` has to
// ask whether the group is there.
AmbiguousGlobImportsParser::AmbiguousGlobImportsParser()
    : RustWarningParser({
          R"(warning:\s*`([^`]+)` is ambiguous)",
          R"(warning\[ambiguous_glob_imports\]:\s*`([^`]+)` is ambiguous)",
          R"(warning:\s*ambiguous name)",
          R"(warning\[ambiguous_glob_imports\]:\s*ambiguous name)",
          R"(= warning:\s*this was previously accepted by the compiler but is being phased out)",
          R"(= warning:\s*`([^`]+)` is ambiguous)",
          R"(ambiguous because of multiple glob imports of a name in the same module)",
          R"(ambiguous_glob_imports)",
          R"(WARNING\s+`([^`]+)` is ambiguous)",
          R"(WARNING\s+ambiguous name)",
          R"(WARNING\s+Ambiguous glob import: ([^:]+))",
      }) {}

std::optional<CodeIssue> AmbiguousGlobImportsParser::parse(std::string_view line,
                                                           std::optional<std::string_view> context) const {
  auto m = match_rule_b(patterns_, line);
  if (!m) return std::nullopt;
  // "warning: `Foo` is ambiguous" gives `Foo`, and so the message "Ambiguous glob import: Foo";
  // "warning: ambiguous name" has no group and gives the default name.
  const std::string name = m->match.has(1) ? m->match.get(1) : std::string(kDefaultName);
  const auto text = text_of(line, context);
  const auto loc = file_extractor_.extract_location(text);

  // The hint lambda below captures nothing and can use this pattern only because it is static.
  static const auto explicit_import =
      regex::Regex::must("help: consider adding an explicit import of `([^`]+)` to disambiguate");
  static const std::vector<HintRule> rules = {
      HintRule{"help: consider adding an explicit import", "",
               [](std::string_view l) -> std::optional<std::string> {
                 // A help line that quotes `Foo` yields "Add explicit import of 'Foo' to
                 // disambiguate"; one worded differently after "explicit import" falls back to the
                 // text without a name.
                 if (auto e = explicit_import.find(l)) return "Add explicit import of '" + e->get(1) + "' to disambiguate";
                 return std::string("Add explicit import to disambiguate");
               }},
      fixed_hint("ambiguous because of multiple glob imports", "", "Resolve conflicting glob imports"),
      fixed_hint("could refer to the function imported here", "", "Use qualified import path"),
      fixed_hint("this was previously accepted by the compiler but is being phased out", "",
                 "Update to use explicit imports (this will become a hard error in future releases)"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);
  // Keeps the issue from going out without advice when no rule matched.
  if (suggestions.empty()) suggestions.emplace_back(std::string_view("Consider adding explicit imports to disambiguate"));

  CodeIssue issue = full_location_issue("ambiguous_glob_imports", "ambiguous_glob_imports", loc);
  issue.message = "Ambiguous glob import: " + name;
  issue.suggestions = std::move(suggestions);
  issue.actual_code = find_ambiguous_import_line(text, loc.line);
  issue.metadata = json::Value{{"ambiguous_name", name}};
  return issue;
}

}  // namespace halvo::code_quality
