/*
 * Turns a Rust compiler warning about an unexpected `cfg` condition value into a CodeIssue. The
 * constructor gives the base class the accepted wordings; parse() matches the line against them
 * first and returns nullopt if none fits. From the matched warning's text it then takes the quoted
 * source line and the help lines, and builds the issue around the captured value.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// The plain form wants the colon right after `warning`, so the form with the lint name in brackets
// needs a pattern of its own. Group 1 is the value in each of them.
UnexpectedCfgParser::UnexpectedCfgParser()
    : RustWarningParser({
          R"(warning:\s*unexpected `cfg` condition value: `([^`]+)`)",
          R"(warning\[unexpected_cfgs\]:\s*unexpected `cfg` condition value: `([^`]+)`)",
          R"(warning:\s*unexpected cfg condition value: `([^`]+)`)",
          R"(warning\[unexpected_cfgs\]:\s*unexpected cfg condition value: `([^`]+)`)",
          R"(WARNING\s+unexpected `cfg` condition value: `([^`]+)`)",
          R"(WARNING\s+unexpected cfg condition value: `([^`]+)`)",
      }) {}

std::optional<CodeIssue> UnexpectedCfgParser::parse(std::string_view line,
                                                    std::optional<std::string_view> context) const {
  auto warning = match_named(line, context);
  if (!warning) return std::nullopt;
  // These names refer into `warning`, which therefore has to live until the issue is built.
  const auto& [value, text, loc] = *warning;
  const auto source = find_source_line(text, loc.line, {"cfg!"});

  // Help lines in the order of the block, without their "= help:" marker.
  SharedList suggestions = remembered_shared_list(text, "cfg help", [&] {
    std::vector<std::string> found;
    for (auto l : TextLines(text)) {
      // Carets mark the underline beneath quoted source; a help label on such a line is not taken
      // as a help line.
      if (!contains(l, "help:") || contains(l, "^^^^")) continue;
      std::string rest(l);
      // After each cut the search goes on from the same position, since the rest of the line has
      // moved up by the marker's seven characters.
      for (auto at = rest.find("= help:"); at != std::string::npos; at = rest.find("= help:", at))
        rest.erase(at, 7);
      rest = trimmed(rest);
      if (!rest.empty() && !contains(rest, "^^^^")) found.push_back(std::move(rest));
    }
    return found;
  });
  // Without any help line the value itself supplies two pieces of advice, to drop the condition or
  // to declare the feature.
  if (suggestions.empty()) {
    suggestions.push_back("Remove the condition: `" + value + "`");
    suggestions.push_back("Add `" + value + "` as a feature in `Cargo.toml`");
  }

  CodeIssue issue = full_location_issue("unexpected_cfg", "unexpected_cfgs", loc);
  issue.message = "Unexpected `cfg` condition value: `" + value + "`";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = source ? *source : number_or_unknown(loc);
  issue.metadata = json::Value{{"cfg_value", value}};
  return issue;
}

}  // namespace halvo::code_quality
