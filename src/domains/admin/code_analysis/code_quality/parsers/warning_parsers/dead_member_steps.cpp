/*
 * Builds a CodeIssue from a warning about unused associated items, methods or associated
 * functions, which may name one member or several. The table gives each kind its words, patterns
 * and hints, and parse runs the same steps for all. The names are gathered first, because the
 * message, the last suggestion and the metadata are all made from them.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/dead_member_steps.h"

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// The rows live in a function-local static, since each KindParser refers to its row for as long as
// it exists.
const std::vector<DeadMemberKind>& DeadMemberKind::table() {
  // The patterns with several groups fit one exact number of names: five items, two methods, three
  // functions. The last pattern of each row ignores case and captures the whole list in one group,
  // which covers other counts.
  static const std::vector<DeadMemberKind> kinds = {
      {"unused_associated_items", "Associated item", "item_names", "Consider removing unused item(s): ",
       {
           R"(warning:\s*associated items `([^`]+)` are never used)",
           R"(warning\[dead_code\]:\s*associated items `([^`]+)` are never used)",
           R"(warning:\s*associated item `([^`]+)` is never used)",
           R"(warning:\s*`([^`]+)` is never used)",
           R"(warning:\s*associated items `([^`]+)`, `([^`]+)`, `([^`]+)`, `([^`]+)`, and `([^`]+)` are never used)",
           R"((?i)warning(?:\[dead_code\])?:\s*associated items?\s+(.+?)\s+are never used)",
       },
       {
           fixed_hint("note:", "dead_code",
                      "Consider removing the unused associated items or add #[allow(dead_code)] attribute"),
           fixed_hint("help:", "remove this item", "Remove the unused associated item"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the item name with underscore to suppress the warning"),
       }},
      {"unused_methods", "Method", "method_names", "Consider removing unused method(s): ",
       {
           R"(warning:\s*methods `([^`]+)` are never used)",
           R"(warning\[dead_code\]:\s*methods `([^`]+)` are never used)",
           R"(warning:\s*method `([^`]+)` is never used)",
           R"(warning:\s*`([^`]+)` is never used)",
           R"(warning:\s*methods `([^`]+)` and `([^`]+)` are never used)",
           R"((?i)warning(?:\[dead_code\])?:\s*methods?\s+(.+?)\s+are never used)",
       },
       {
           fixed_hint("note:", "dead_code",
                      "Consider removing the unused methods or add #[allow(dead_code)] attribute"),
           fixed_hint("help:", "remove this method", "Remove the unused method"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the method name with underscore to suppress the warning"),
       }},
      {"unused_associated_functions", "Associated function", "function_names", "Consider removing unused function(s): ",
       {
           R"(warning:\s*associated functions `([^`]+)` are never used)",
           R"(warning\[dead_code\]:\s*associated functions `([^`]+)` are never used)",
           R"(warning:\s*associated function `([^`]+)` is never used)",
           R"(warning:\s*`([^`]+)` is never used)",
           R"(warning:\s*associated functions `([^`]+)`, `([^`]+)`, and `([^`]+)` are never used)",
           R"((?i)warning(?:\[dead_code\])?:\s*associated functions?\s+(.+?)\s+are never used)",
       },
       {
           fixed_hint("note:", "dead_code",
                      "Consider removing the unused associated functions or add #[allow(dead_code)] attribute"),
           fixed_hint("help:", "remove this function", "Remove the unused associated function"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the function name with underscore to suppress the warning"),
       }},
  };
  return kinds;
}

std::optional<CodeIssue> DeadMemberKind::parse(const RustWarningParser& parser, std::string_view line,
                                               std::optional<std::string_view> context) const {
  auto m = match_rule_b(parser.patterns(), line);
  if (!m) return std::nullopt;
  std::vector<std::string> names;
  std::string joined;
  // The size counts the whole match as group 0, so one group gives 2 and two groups give 3.
  // "methods `a` and `b` are never used" read with two groups gives a and b, joined as "a, b".
  if (m->match.size() > 2) {  // one group per name
    for (std::size_t g = 1; g < m->match.size(); ++g) names.push_back(m->match.get(g));
    joined = join(names, ", ");
  } else {
    // A captured list such as "`a`, `b`, and `c`" still has its backticks and is split into three
    // names. A single name was captured from between its backticks, so names stays empty and
    // joined takes the capture as it is.
    const std::string captured = m->match.get(1);
    names = backticked_names(captured);
    joined = names.empty() ? captured : join(names, ", ");
  }

  const auto text = text_of(line, context);
  const auto loc = parser.file_extractor().extract_location(text);
  // One function line stands for the whole group, even when several members are reported.
  const auto code_line = find_first_fn_line(text);

  std::vector<std::string> suggestions;
  if (!text.empty()) {
    suggestions = collect_hint_suggestions(text, hints);
    // Added after the hints, so the suggestion that lists the names comes last. With empty text
    // neither is added.
    if (!joined.empty()) suggestions.push_back(std::string(name_suggestion) + joined);
  }

  CodeIssue issue = full_location_issue(kind, "dead_code", loc);
  // Two or more names add the "s": "Methods are never used: a, b".
  issue.message = std::string(noun) + (names.size() >= 2 ? "s" : "") + " are never used: " + joined;
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  json::Value meta = json::Value::object();
  // The value has two shapes: a list when names were split out, a plain string when only the raw
  // capture is known. Readers of this key must accept both.
  if (!names.empty())
    meta[std::string(metadata_key)] = names;
  else
    meta[std::string(metadata_key)] = joined;
  issue.metadata = std::move(meta);
  return issue;
}

}  // namespace halvo::code_quality
