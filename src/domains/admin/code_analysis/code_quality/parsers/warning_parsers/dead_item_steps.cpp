/*
 * Turns the warning about one unused trait, static, type alias or struct into a CodeIssue. Each
 * row of the table supplies the words, patterns and hints that differ between kinds, while parse
 * holds the steps they share. The parser built for a row passes itself in, so the match runs on
 * that parser's patterns and the row adds only the wording of the result.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/dead_item_steps.h"

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"

namespace halvo::code_quality {

// Built on first use and never changed afterwards. KindParser keeps a reference to its row, so the
// vector must not be rebuilt or grown once a parser exists.
const std::vector<DeadItemKind>& DeadItemKind::table() {
  // The bare form "`X` is never used" stands in the trait, static and type alias rows alike, so
  // that header does not tell the kind. Only the static row asks for a second text: the header
  // "warning: static `FOO` is never used" holds the keyword but no "=", whereas "static FOO: u8 =
  // 1;" holds both.
  static const std::vector<DeadItemKind> kinds = {
      {"unused_trait", "trait", "", "Trait is never used", "trait_name",
       {
           R"(warning:\s*trait `([^`]+)` is never used)",
           R"(warning\[dead_code\]:\s*trait `([^`]+)` is never used)",
           R"(warning:\s*`([^`]+)` is never used)",
           R"(warning:\s*trait definition `([^`]+)` is never used)",
       },
       {
           fixed_hint("note:", "dead_code", "Consider removing the unused trait or add #[allow(dead_code)] attribute"),
           fixed_hint("help:", "remove this trait", "Remove the unused trait"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the trait name with underscore to suppress the warning"),
       }},
      {"unused_static", "static", "=", "Static is never used", "static_name",
       {
           R"(warning:\s*static `([^`]+)` is never used)",
           R"(warning\[dead_code\]:\s*static `([^`]+)` is never used)",
           R"(warning:\s*`([^`]+)` is never used)",
           R"(warning:\s*static variable `([^`]+)` is never used)",
       },
       {
           fixed_hint("note:", "dead_code", "Consider removing the unused static or add #[allow(dead_code)] attribute"),
           fixed_hint("help:", "remove this static", "Remove the unused static"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the static name with underscore to suppress the warning"),
       }},
      {"unused_type_alias", "type", "", "Type alias is never used", "type_alias_name",
       {
           R"(warning:\s*type alias `([^`]+)` is never used)",
           R"(warning\[dead_code\]:\s*type alias `([^`]+)` is never used)",
           R"(warning:\s*`([^`]+)` is never used)",
           R"(warning:\s*type `([^`]+)` is never used)",
       },
       {
           fixed_hint("note:", "dead_code",
                      "Consider removing the unused type alias or add #[allow(dead_code)] attribute"),
           fixed_hint("help:", "remove this type", "Remove the unused type alias"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the type alias name with underscore to suppress the warning"),
       }},
      {"unused_struct", "struct", "", "Struct is never constructed", "struct_name",
       {
           R"(warning:\s*struct `([^`]+)` is never constructed)",
           R"(warning\[dead_code\]:\s*struct `([^`]+)` is never constructed)",
           R"(warning:\s*`([^`]+)` is never constructed)",
           R"(warning:\s*struct `([^`]+)` is never used)",
       },
       {
           fixed_hint("help:", "remove this struct", "Remove the unused struct definition"),
           fixed_hint("note:", "dead_code", "Consider removing the struct if not needed"),
           fixed_hint("help:", "prefix with underscore",
                      "Prefix the struct name with underscore to suppress the warning"),
       }},
  };
  return kinds;
}

std::optional<CodeIssue> DeadItemKind::parse(const RustWarningParser& parser, std::string_view line,
                                             std::optional<std::string_view> context) const {
  // One call yields the name, the text to search and the location together; without a match there
  // is no issue and nothing else is looked up.
  auto warning = parser.match_named(line, context);
  if (!warning) return std::nullopt;
  const auto& [name, text, loc] = *warning;
  // Keyword and second text come from the row, so this search looks for "trait" in one kind and
  // for "static" with "=" in another.
  const auto code_line = first_line_with(text, keyword, also);
  auto suggestions = collect_hint_suggestions(text, hints);

  // The rule is "dead_code" for every row, even when the header did not carry it in brackets; the
  // row's kind id tells the issues apart.
  CodeIssue issue = full_location_issue(kind, "dead_code", loc);
  issue.message = std::string(message);
  issue.suggestions = std::move(suggestions);
  // Without a code line the field still gets a value, made from the location.
  issue.actual_code = code_line ? *code_line : number_or_unknown(loc);
  // The key comes from the row: "warning: trait `Shape` is never used" gives "trait_name" with the
  // value Shape.
  issue.metadata = json::Value{{std::string(metadata_key), name}};
  return issue;
}

}  // namespace halvo::code_quality
