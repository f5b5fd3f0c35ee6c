#pragma once
// The frame every type-checker error parser follows: its patterns and location
// extractor, fixed at construction, and the steps they share (the message after the
// error code, the code printed on the line, the quoted source line, the help lines,
// the fields every issue carries and the metadata object).
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domains/admin/code_analysis/code_quality/code_issue.h"
#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parser.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::code_quality {

// The fixed texts of one kind of type-checker issue. The type and category live for the
// whole run (literals, constant tables): issues point to them instead of copying them.
struct TypeScriptKind {
  std::string_view issue_type;
  std::string_view category;
  std::string_view code;  // used when the line prints no code of its own
  CodeIssueSeverity severity;
};

class TypeScriptParser : public WarningParser {
 public:
  const PatternList& patterns() const { return patterns_; }

  // The first of the parser's patterns that matches anywhere in `text`.
  std::optional<RuleBMatch> first_match(std::string_view text) const;

  // For parsers decided by their patterns alone: when one matches `text`, an issue
  // with the line as its message and `suggestions` (shared, not copied); else none.
  std::optional<CodeIssue> gated_issue(const TypeScriptKind& kind, std::string_view text,
                                       std::optional<std::string_view> context,
                                       const SharedList& suggestions) const;

  // An issue with the fields every type-checker issue fills the same way: a fresh id,
  // the kind's texts, the code printed on the line (else the kind's), the location
  // found in the context (else in the line) and the context as the full text.
  CodeIssue new_issue(const TypeScriptKind& kind, std::string_view text, std::optional<std::string_view> context) const;

 protected:
  explicit TypeScriptParser(ListView<std::string_view> patterns = {});

  PatternList patterns_;
  FileExtractor file_extractor_;
};

// The code printed on a type-checker line ("TS2322" in "a.ts(1,2): error TS2322: …"),
// else `fallback`.
std::string typescript_code_of(std::string_view text, std::string_view fallback);

// The message of a line: what follows the first ": error TSnnnn:" (or warning, or the
// same at the start of the line), trimmed; a line without one gives what follows its
// last ":", trimmed; a line without any ":" gives `fallback`. Taking the text after the
// code keeps messages whole that hold object types, URLs or drive letters. A part of
// `text` (or `fallback` itself), not a copy.
std::string_view typescript_message(std::string_view text, std::string_view fallback);

// Help lines of a block: each line holding "help:" but not "^^^^", with every "= help:"
// removed and trimmed, when something is left. Nothing without a context.
std::vector<std::string> help_lines(std::optional<std::string_view> context);

// The quoted source line numbered `n` in the block: the first line "  N | code" gives
// the code, trimmed; else the first line holding "N |" (and one of `keywords`, when
// given) gives what follows its first "|", trimmed.
std::optional<std::string> typescript_source_line(std::optional<std::string_view> context,
                                                  std::optional<std::uint32_t> n,
                                                  ListView<std::string_view> keywords = {});

// Plain substring tests.
bool contains_any(std::string_view text, ListView<std::string_view> parts);
bool context_has_all(std::optional<std::string_view> context, ListView<std::string_view> parts);

// A group of a match as text; absent when there is no match or the group took no part.
std::optional<std::string> group_of(const std::optional<RuleBMatch>& match, std::size_t index);

using NamedValue = std::pair<std::string_view, std::optional<std::string>>;
// {"error_code": code, "issue_type": type, names…}; absent names are null. Keys sorted; of
// a key given twice, the last value counts. Written straight to its text.
IssueMetadata typescript_metadata(std::string_view code, std::string_view issue_type,
                                  ListView<NamedValue> names = {});

void append(SharedList& to, std::vector<std::string> more);

// The closing fields of a parser that reads names from its message: the quoted source
// line (pass 2 asking for one of `keywords`, when given), the code as the rule, the line
// as the raw line, and the metadata with the names.
void finish_named_issue(CodeIssue& issue, std::string_view text, std::optional<std::string_view> context,
                        std::string_view metadata_type, ListView<NamedValue> names,
                        ListView<std::string_view> keywords = {});

// One step of a kind's suggestions after its fixed ones, written in a kind's row.
struct TypeScriptHint {
  enum class When { Named, HelpLines, BlockHolds };
  When when;
  std::string_view name;                // Named: the name whose value stands for every "$" of the texts
  std::vector<std::string_view> parts;  // BlockHolds: what the block holds, all of it
  std::vector<std::string_view> texts;
};
// The texts, when the name has a value.
TypeScriptHint for_name(std::string_view name, std::vector<std::string_view> texts);
// The block's help lines.
TypeScriptHint help_lines_here();
// The texts, when the block holds all the parts.
TypeScriptHint when_block_holds(std::vector<std::string_view> parts, std::vector<std::string_view> texts);
// What the hints give, in their order, added to `to`; `values` are the names' values.
void add_hints(SharedList& to, const std::vector<TypeScriptHint>& hints, ListView<NamedValue> values,
               std::optional<std::string_view> context);

}  // namespace halvo::code_quality
