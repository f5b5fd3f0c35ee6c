#pragma once
// The Rust compiler and clippy warning parsers, one per kind of warning, in the order
// in which the registry asks them. Each recognises its kind in one line by a fixed
// list of patterns and builds one issue from the line's warning block.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/scripts/code_quality/parsers/file_extractor.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parser.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_item_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/dead_member_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/kind_parser.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/multiple_unused_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/never_used_steps.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"
#include "support/regex.h"

namespace halvo::code_quality {

// Patterns and a location extractor, fixed at construction.
class RustWarningParser : public WarningParser {
 public:
  const PatternList& patterns() const { return patterns_; }
  const FileExtractor& file_extractor() const { return file_extractor_; }

 protected:
  explicit RustWarningParser(ListView<std::string_view> patterns);
  PatternList patterns_;
  FileExtractor file_extractor_;
};

// In registry order. A kind of a family is a row of the family's table, beside its
// steps (never_used_steps.cpp, dead_item_steps.cpp, dead_member_steps.cpp,
// multiple_unused_steps.cpp); the others have steps of their own, in their files.
HALVO_WARNING_PARSER(UnusedImportParser, RustWarningParser, "unused_import");
HALVO_WARNING_PARSER(UnusedStructFieldsParser, RustWarningParser, "unused_struct_fields");
HALVO_WARNING_PARSER(DeprecatedFunctionParser, RustWarningParser, "deprecated_function");
HALVO_KIND_PARSER(UnusedAssociatedItemsParser, RustWarningParser, DeadMemberKind, "unused_associated_items");
HALVO_KIND_PARSER(UnusedMethodsParser, RustWarningParser, DeadMemberKind, "unused_methods");
HALVO_KIND_PARSER(UnusedAssociatedFunctionsParser, RustWarningParser, DeadMemberKind, "unused_associated_functions");
HALVO_WARNING_PARSER(UnusedEnumParser, RustWarningParser, "unused_enum");
HALVO_WARNING_PARSER(UnusedVariableParser, RustWarningParser, "unused_variable");
HALVO_WARNING_PARSER(UnusedFunctionParser, RustWarningParser, "unused_function");
HALVO_WARNING_PARSER(SnakeCaseParser, RustWarningParser, "snake_case");
HALVO_KIND_PARSER(UnusedTraitParser, RustWarningParser, DeadItemKind, "unused_trait");
HALVO_KIND_PARSER(UnusedStaticParser, RustWarningParser, DeadItemKind, "unused_static");
HALVO_KIND_PARSER(MultipleUnusedMethodsParser, RustWarningParser, MultipleUnusedKind, "multiple_unused_methods");
HALVO_KIND_PARSER(MultipleUnusedAssociatedItemsParser, RustWarningParser, MultipleUnusedKind,
                  "multiple_unused_associated_items");
HALVO_KIND_PARSER(UnusedTypeAliasParser, RustWarningParser, DeadItemKind, "unused_type_alias");
HALVO_WARNING_PARSER(UnreachablePatternParser, RustWarningParser, "unreachable_pattern");
HALVO_WARNING_PARSER(OverlappingRangeParser, RustWarningParser, "overlapping_range");
HALVO_WARNING_PARSER(UnusedAssignmentParser, RustWarningParser, "unused_assignment");
HALVO_WARNING_PARSER(UnnecessaryParensParser, RustWarningParser, "unnecessary_parens");
HALVO_KIND_PARSER(UnusedStructParser, RustWarningParser, DeadItemKind, "unused_struct");
HALVO_WARNING_PARSER(AmbiguousGlobImportsParser, RustWarningParser, "ambiguous_glob_imports");
HALVO_WARNING_PARSER(UnusedMacroParser, RustWarningParser, "unused_macro");
HALVO_WARNING_PARSER(UnnecessaryMutParser, RustWarningParser, "unnecessary_mut");
HALVO_WARNING_PARSER(UnexpectedCfgParser, RustWarningParser, "unexpected_cfg");
HALVO_KIND_PARSER(ConstantNeverUsedParser, RustWarningParser, NeverUsedKind, "constant_never_used");
HALVO_KIND_PARSER(FunctionNeverUsedParser, RustWarningParser, NeverUsedKind, "function_never_used");
HALVO_WARNING_PARSER(NeedlessBorrowParser, RustWarningParser, "needless_borrow");
HALVO_WARNING_PARSER(MutableStaticRefParser, RustWarningParser, "mutable_static_ref");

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
