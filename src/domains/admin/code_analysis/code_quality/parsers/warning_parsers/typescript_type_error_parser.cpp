/*
 * Recognises assignment type errors by substring tests, on the printed code or on the wording, and
 * builds the issue from the shared frame. Fixed suggestions come first, followed by the help lines
 * of the block.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace halvo::code_quality {

// No patterns are handed to the base, since parse decides by substrings alone.
TypeScriptTypeErrorParser::TypeScriptTypeErrorParser() = default;

std::optional<CodeIssue> TypeScriptTypeErrorParser::parse(std::string_view text,
                                                          std::optional<std::string_view> context) const {
  // The wordings count only on a line that also quotes a type after "Type '"; the two codes count
  // by themselves.
  const bool type = contains(text, "Type '");
  const bool taken = contains(text, ": error TS2322") || contains(text, ": error TS2739") ||
                     (type && contains(text, "is not assignable to type '")) ||
                     (type && contains(text, "is missing the following properties"));
  if (!taken) return std::nullopt;
  // An elaboration line prints no code: the one its words point to.
  const std::string_view fallback = contains(text, "TS2322")   ? "TS2322"
                                    : contains(text, "TS2739") ? "TS2739"
                                                               : "TS2322";
  // The fallback becomes the code only when typescript_code_of finds none in its full printed
  // form.
  CodeIssue issue =
      new_issue({"typescript_type_error", "typescript_type_errors", fallback, CodeIssueSeverity::Error}, text, context);
  // The whole block becomes the message when there is a context, else the line; gated_issue, by
  // contrast, uses the line alone.
  issue.message = share_text(text_of(text, context));
  // The same texts for every issue of the kind: held once, shared by all.
  static const SharedList kSuggestions{
      "Review the type definitions",
      "Check if the types are compatible",
      "Verify the interface/type declarations",
      "Ensure the source type is compatible with the target type",
      "Check for type narrowing or type guards",
  };
  issue.suggestions = kSuggestions;
  append(issue.suggestions, help_lines(context));
  return issue;
}

}  // namespace halvo::code_quality
