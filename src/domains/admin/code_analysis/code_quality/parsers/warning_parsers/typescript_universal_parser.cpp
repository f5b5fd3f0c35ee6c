/*
 * Takes any line holding an error code, and uses the code's digits to choose the category and the
 * suggestions. The pattern gives the digits, two separate lookups turn them into texts, and the
 * shared frame fills in location, message, source line and metadata. Codes without a row or list
 * of their own still get a general category and general suggestions, so an unfamiliar code does
 * not lose its line.
 */
#include <array>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::code_quality {
namespace {

// Maps up to three codes to one category. Issues point to the category text instead of copying it,
// so it has to be a literal or live as long.
struct CodeRow {
  std::array<std::string_view, 3> digits;  // unused places stay empty
  std::string_view text;
};

// Codes are compared as the digits stand in the line: "02322" is not "2322".
constexpr CodeRow kCategories[] = {
    {{"2322", "2739"}, "typescript_type_errors"},
    {{"2339", "2551"}, "typescript_property_access"},
    {{"7006", "7031", "7053"}, "typescript_implicit_any"},
    {{"2306", "2307", "2724"}, "typescript_module_errors"},
    {{"2308"}, "typescript_export_conflict"},
    {{"2304", "2552"}, "typescript_name_resolution_errors"},
    {{"2365", "2366", "2367"}, "typescript_comparison_errors"},
    {{"2350", "2351", "2352"}, "typescript_conversion_errors"},
    {{"6198", "6199"}, "typescript_unused_destructuring_errors"},
    {{"2783"}, "typescript_duplicate_property_errors"},
    {{"1361"}, "typescript_import_type_errors"},
    {{"2698"}, "typescript_spread_type_errors"},
    {{"2561"}, "typescript_object_property"},
    {{"18004"}, "typescript_shorthand_property_errors"},
    {{"18046"}, "typescript_unknown_type_errors"},
    {{"18048"}, "typescript_possibly_undefined_errors"},
};

// Unused places are skipped, so they cannot match. "7031" is found in the third row, while "1005"
// is in no row and falls through to the general category.
std::string_view category_of(std::string_view digits) {
  for (const auto& row : kCategories)
    for (auto d : row.digits)
      if (!d.empty() && d == digits) return row.text;
  return "typescript_type_errors";
}

// The same texts for every issue of a code: held once, shared by all.
const SharedList& suggestions_of(std::string_view digits) {
  // Returned by reference, so the lists are static and outlive the call.
  static const SharedList kAssignable{"Check type compatibility between source and target",
                                      "Use type assertion if you're certain about the type",
                                      "Verify the expected type definition"};
  static const SharedList kProperty{"Check if the property name is spelled correctly",
                                    "Verify that the property exists on the object type",
                                    "Consider using optional chaining (?.) if the property might be undefined"};
  static const SharedList kMissing{"Add all required properties to the object",
                                   "Make properties optional with '?' if appropriate",
                                   "Check the interface definition for required properties"};
  static const SharedList kImplicitAny{"Add explicit type annotations to avoid implicit any",
                                       "Use proper TypeScript types instead of any",
                                       "Consider using union types or generics where appropriate"};
  static const SharedList kMember{"Check if the member name is spelled correctly",
                                  "Verify that the member is actually exported from the module",
                                  "Check if you need to use a different import syntax"};
  static const SharedList kSpread{"Ensure the value being spread is an object type (not primitive)",
                                  "Check if you need to wrap the value in an object before spreading",
                                  "Verify that the type is an interface, type alias, or object literal"};
  static const SharedList kOther{"Review the TypeScript error documentation", "Check the type definitions and usage",
                                 "Verify the code syntax and structure"};
  // Chosen apart from the category: "2551" shares the category of "2339" but gets the general
  // list, and "2739" shares that of "2322" but has a list of its own. A new code may need an entry
  // in both places.
  if (digits == "2322") return kAssignable;
  if (digits == "2339") return kProperty;
  if (digits == "2739") return kMissing;
  if (digits == "7006" || digits == "7031" || digits == "7053") return kImplicitAny;
  if (digits == "2724") return kMember;
  if (digits == "2698") return kSpread;
  return kOther;
}

}  // namespace

// Group 1 is the digits alone, which both lookups compare. Unlike the frame's code pattern, this
// one asks for nothing before "error".
TypeScriptUniversalParser::TypeScriptUniversalParser() : TypeScriptParser({R"(error TS(\d+):)"}) {}

std::optional<CodeIssue> TypeScriptUniversalParser::parse(std::string_view text,
                                                          std::optional<std::string_view> context) const {
  // The match decides whether the line is taken, and group 1 is part of any match, so the digits
  // below are there.
  const auto m = first_match(text);
  if (!m) return std::nullopt;
  const std::string digits = m->match.get(1);
  const std::string code = "TS" + digits;

  CodeIssue issue =
      new_issue({"typescript_universal", category_of(digits), code, CodeIssueSeverity::Warning}, text, context);
  // In "x error TS1005: y: error TS2322: z" the frame's pattern finds TS2322, as it wants a ": "
  // or the line's start before "error", while the digits here are 1005. Setting the code again
  // keeps it in step with the category, rule and metadata.
  issue.code = code;  // the leftmost code, whatever else the line prints
  // A matched line holds at least the ":" after its code, so the empty fallback is not reached.
  issue.message = share_text(typescript_message(text, ""));
  issue.suggestions = suggestions_of(digits);
  append(issue.suggestions, help_lines(context));
  // Needs the line number that new_issue filled in. No keywords are given, so the second pass
  // takes the first line with the number's marker.
  issue.actual_code = typescript_source_line(context, issue.line_number);
  issue.rule = code;
  issue.raw_line = share_text(text);
  // The type in the metadata stays the same for all codes; only the category tells them apart.
  issue.metadata = typescript_metadata(code, "typescript_universal");
  return issue;
}

}  // namespace halvo::code_quality
