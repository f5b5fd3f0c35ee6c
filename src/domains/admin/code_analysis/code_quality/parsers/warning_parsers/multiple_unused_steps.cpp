/*
 * Handles the grouped warnings that say several methods or associated items are unused without
 * naming them in the header. The table holds the wording of each kind, and parse uses the header
 * only to recognise the warning. Everything specific to the case, such as names, code line and
 * location, is read from the text around it.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/multiple_unused_steps.h"

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// Function-local static, because each parser of this family holds a reference to its row.
const std::vector<MultipleUnusedKind>& MultipleUnusedKind::table() {
  // These headers have no names between the noun and "are never used". The patterns in the
  // DeadMemberKind table need a name or list there, so the two families do not match the same
  // header.
  static const std::vector<MultipleUnusedKind> kinds = {
      {"multiple_unused_methods", "Multiple methods are never used", "method_names",
       {
           R"(warning:\s*multiple methods are never used)",
           R"(warning\[dead_code\]:\s*multiple methods are never used)",
           R"(warning:\s*methods are never used)",
           R"(warning:\s*multiple functions are never used)",
       },
       {
           fixed_hint("note:", "dead_code",
                      "Consider removing the unused methods or add #[allow(dead_code)] attribute"),
           fixed_hint("help:", "remove this method", "Remove the unused method"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the method name with underscore to suppress the warning"),
       }},
      {"multiple_unused_associated_items", "Multiple associated items are never used", "item_names",
       {
           R"(warning:\s*multiple associated items are never used)",
           R"(warning\[dead_code\]:\s*multiple associated items are never used)",
           R"(warning:\s*associated items are never used)",
           R"(warning:\s*multiple items are never used)",
       },
       {
           fixed_hint("note:", "dead_code",
                      "Consider removing the unused associated items or add #[allow(dead_code)] attribute"),
           fixed_hint("help:", "remove this item", "Remove the unused associated item"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the item name with underscore to suppress the warning"),
       }},
  };
  return kinds;
}

std::optional<CodeIssue> MultipleUnusedKind::parse(const RustWarningParser& parser, std::string_view line,
                                                   std::optional<std::string_view> context) const {
  // Only whether a pattern fits matters here; the patterns have no groups to read.
  if (!match_rule_b(parser.patterns(), line)) return std::nullopt;
  const auto text = text_of(line, context);
  const auto loc = parser.file_extractor().extract_location(text);
  // The code line and the names are separate searches: the code line is the first function line,
  // whereas the names come from public functions only. The function shown may therefore be missing
  // from the names.
  const auto code_line = find_first_fn_line(text);
  const auto names = collect_pub_fn_names(text);
  auto suggestions = collect_hint_suggestions(text, hints);

  CodeIssue issue = full_location_issue(kind, "dead_code", loc);
  // The message is fixed per kind and gives no names or count, so those must be taken from the
  // metadata.
  issue.message = std::string(message);
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  // The key is written even when no public function was found.
  issue.metadata = json::Value{{std::string(metadata_key), names}};
  return issue;
}

}  // namespace halvo::code_quality
