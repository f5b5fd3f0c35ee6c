#pragma once
// The Rust compiler and clippy warning parsers, one per kind of warning, in the order
// in which the registry asks them. Each recognises its kind in one line by a fixed
// list of patterns and builds one issue from the line's warning block.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parser.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/dead_item_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/dead_member_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/kind_parser.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/multiple_unused_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/never_used_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "support/regex.h"

namespace halvo::code_quality {

// What a warning about one named item opens with: the name its line quotes (group 1 of
// the first pattern that matches, rule A), the text read (the context, else the line)
// and the location found in that text.
struct NamedWarning {
  std::string name;
  std::string_view text;
  FileLocation loc;
};

// Patterns and a location extractor, fixed at construction.
class RustWarningParser : public WarningParser {
 public:
  const PatternList& patterns() const { return patterns_; }
  const FileExtractor& file_extractor() const { return file_extractor_; }
  // The opening of a parser of one named item; none when no pattern matches `line`.
  std::optional<NamedWarning> match_named(std::string_view line, std::optional<std::string_view> context) const;

 protected:
  explicit RustWarningParser(ListView<std::string_view> patterns);
  PatternList patterns_;
  FileExtractor file_extractor_;
};

// The Rust warning kinds, in the order in which the registry asks them: one row each, with
// the kind's parser class, its kind id, and the title and icon of its tab. An OWN kind's
// parser has steps of its own, in its file. A FAMILY kind is a row of the family's table
// (`Family`), beside the family's steps (never_used_steps.cpp, dead_item_steps.cpp,
// dead_member_steps.cpp, multiple_unused_steps.cpp), which holds its patterns and words.
// The parser classes, the registry's list and the tabs are all made from these rows.
#define HALVO_RUST_WARNING_KINDS(OWN, FAMILY) \
  OWN(UnusedImportParser, "unused_import", "Unused Imports", "📦") \
  OWN(UnusedStructFieldsParser, "unused_struct_fields", "Unused Struct Fields", "🏗️") \
  OWN(DeprecatedFunctionParser, "deprecated_function", "Deprecated Functions", "⚠️") \
  FAMILY(UnusedAssociatedItemsParser, DeadMemberKind, "unused_associated_items", "Unused Associated Items", "🔗") \
  FAMILY(UnusedMethodsParser, DeadMemberKind, "unused_methods", "Unused Methods", "⚙️") \
  FAMILY(UnusedAssociatedFunctionsParser, DeadMemberKind, "unused_associated_functions", \
         "Unused Associated Functions", "🔧") \
  OWN(UnusedEnumParser, "unused_enum", "Unused Enums", "🎲") \
  OWN(UnusedVariableParser, "unused_variable", "Unused Variables", "📝") \
  OWN(UnusedFunctionParser, "unused_function", "Unused Functions", "⚙️") \
  OWN(SnakeCaseParser, "snake_case", "Naming Conventions", "🐍") \
  FAMILY(UnusedTraitParser, DeadItemKind, "unused_trait", "Unused Traits", "🎭") \
  FAMILY(UnusedStaticParser, DeadItemKind, "unused_static", "Unused Statics", "🔒") \
  FAMILY(MultipleUnusedMethodsParser, MultipleUnusedKind, "multiple_unused_methods", \
         "Multiple Unused Methods", "🔢") \
  FAMILY(MultipleUnusedAssociatedItemsParser, MultipleUnusedKind, "multiple_unused_associated_items", \
         "Multiple Unused Associated Items", "📊") \
  FAMILY(UnusedTypeAliasParser, DeadItemKind, "unused_type_alias", "Unused Type Aliases", "🏷️") \
  OWN(UnreachablePatternParser, "unreachable_pattern", "Unreachable Patterns", "🚫") \
  OWN(OverlappingRangeParser, "overlapping_range", "Overlapping Ranges", "🔀") \
  OWN(UnusedAssignmentParser, "unused_assignment", "Unused Assignments", "📋") \
  OWN(UnnecessaryParensParser, "unnecessary_parens", "Unnecessary Parentheses", "🔒") \
  FAMILY(UnusedStructParser, DeadItemKind, "unused_struct", "Unused Structs", "🏛️") \
  OWN(AmbiguousGlobImportsParser, "ambiguous_glob_imports", "Ambiguous Glob Imports", "🌐") \
  OWN(UnusedMacroParser, "unused_macro", "Unused Macros", "🔮") \
  OWN(UnnecessaryMutParser, "unnecessary_mut", "Unnecessary Mut", "🔄") \
  OWN(UnexpectedCfgParser, "unexpected_cfg", "Unexpected Cfg", "⚙️") \
  FAMILY(ConstantNeverUsedParser, NeverUsedKind, "constant_never_used", "Constants Never Used", "🔢") \
  FAMILY(FunctionNeverUsedParser, NeverUsedKind, "function_never_used", "Functions Never Used", "⚙️") \
  OWN(NeedlessBorrowParser, "needless_borrow", "Needless Borrow", "🔗") \
  OWN(MutableStaticRefParser, "mutable_static_ref", "Mutable Static Ref", "🔒")

#define HALVO_RUST_OWN_PARSER(Type, kind, title, icon) HALVO_WARNING_PARSER(Type, RustWarningParser, kind);
#define HALVO_RUST_FAMILY_PARSER(Type, Family, kind, title, icon) \
  HALVO_KIND_PARSER(Type, RustWarningParser, Family, kind);
HALVO_RUST_WARNING_KINDS(HALVO_RUST_OWN_PARSER, HALVO_RUST_FAMILY_PARSER)
#undef HALVO_RUST_OWN_PARSER
#undef HALVO_RUST_FAMILY_PARSER

// Reads cargo's closing lines: the number of suggestions `cargo fix` (or
// `cargo clippy --fix`) can apply, and the build time. Never yields an issue.
class CargoSummaryParser final : public WarningParser {
 public:
  CargoSummaryParser();
  std::optional<CodeIssue> parse(std::string_view, std::optional<std::string_view>) const override {
    return std::nullopt;
  }
  std::string_view name() const override { return "cargo_summary"; }

  std::optional<std::uint32_t> auto_fixable_count(std::string_view text) const;
  std::optional<double> extract_build_duration(std::string_view text) const;
  // A crate's summary line, which counts the warnings told above it rather than
  // telling one: "warning: `x` (lib) generated 3 warnings", with or without what
  // follows ("(2 duplicates)", "(run `cargo fix …` to apply 1 suggestion)").
  bool is_tally_line(std::string_view line) const;

 private:
  PatternList patterns_;
  regex::Regex duration_;
  regex::Regex tally_;
};

// Where the compiler's and cargo's lines stand in their output, for cutting it into
// warning blocks. A message's head opens a block of its own even where no blank
// line comes before it: "warning: …", "warning[…]: …", "error: …" or "error[…]: …"
// at the start of a line, or the one-line form "path:line:column: warning: …"
// (`--message-format short`). The build's closing lines ("error: could not compile
// …", "error: aborting due to …") stay with the lines before them.
bool opens_compiler_message(std::string_view line);
// One of cargo's progress lines: a status word set right within twelve columns
// ("    Checking x v1.0.0 (…)", "   Compiling …", "    Finished …", "    Blocking …").
bool is_cargo_progress_line(std::string_view line);

// The Unicode snake-case form of a name: every Uppercase character becomes "_" and its
// full lower-case mapping; leading underscores are dropped ("XMLParser" -> "x_m_l_parser").
std::string to_snake_case(std::string_view name);

// Names of the public functions quoted in a block, joined as prose: "a", "a and b",
// "a, b, and c"; "unknown" for none.
std::string collect_pub_fn_names(std::string_view text);
// The first line holding "pub fn" or "fn ", trimmed.
std::optional<std::string> find_first_fn_line(std::string_view text);

}  // namespace halvo::code_quality
