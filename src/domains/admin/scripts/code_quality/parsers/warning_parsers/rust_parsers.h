#pragma once
// The Rust compiler and clippy warning parsers, one per kind of warning, in the order
// in which the registry asks them. Each recognises its kind in one line by a fixed
// list of patterns and builds one issue from the line's warning block.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/scripts/code_quality/parsers/file_extractor.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parser.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/parser_steps.h"
#include "support/regex.h"

namespace halvo::admin::code_quality {

// Patterns and a location extractor, fixed at construction.
class RustWarningParser : public WarningParser {
 public:
  const PatternList& patterns() const { return patterns_; }

 protected:
  explicit RustWarningParser(std::initializer_list<std::string_view> patterns);
  PatternList patterns_;
  FileExtractor file_extractor_;
};

#define HALVO_RUST_WARNING_PARSER(Type, kind)                                                                     \
  class Type final : public RustWarningParser {                                                                   \
   public:                                                                                                        \
    Type();                                                                                                       \
    std::optional<CodeIssue> parse(std::string_view line, std::optional<std::string_view> context) const override; \
    std::string_view name() const override { return kind; }                                                       \
  }

HALVO_RUST_WARNING_PARSER(UnusedImportParser, "unused_import");
HALVO_RUST_WARNING_PARSER(UnusedStructFieldsParser, "unused_struct_fields");
HALVO_RUST_WARNING_PARSER(DeprecatedFunctionParser, "deprecated_function");
HALVO_RUST_WARNING_PARSER(UnusedAssociatedItemsParser, "unused_associated_items");
HALVO_RUST_WARNING_PARSER(UnusedMethodsParser, "unused_methods");
HALVO_RUST_WARNING_PARSER(UnusedAssociatedFunctionsParser, "unused_associated_functions");
HALVO_RUST_WARNING_PARSER(UnusedEnumParser, "unused_enum");
HALVO_RUST_WARNING_PARSER(UnusedVariableParser, "unused_variable");
HALVO_RUST_WARNING_PARSER(UnusedFunctionParser, "unused_function");
HALVO_RUST_WARNING_PARSER(SnakeCaseParser, "snake_case");
HALVO_RUST_WARNING_PARSER(UnusedTraitParser, "unused_trait");
HALVO_RUST_WARNING_PARSER(UnusedStaticParser, "unused_static");
HALVO_RUST_WARNING_PARSER(MultipleUnusedMethodsParser, "multiple_unused_methods");
HALVO_RUST_WARNING_PARSER(MultipleUnusedAssociatedItemsParser, "multiple_unused_associated_items");
HALVO_RUST_WARNING_PARSER(UnusedTypeAliasParser, "unused_type_alias");
HALVO_RUST_WARNING_PARSER(UnreachablePatternParser, "unreachable_pattern");
HALVO_RUST_WARNING_PARSER(OverlappingRangeParser, "overlapping_range");
HALVO_RUST_WARNING_PARSER(UnusedAssignmentParser, "unused_assignment");
HALVO_RUST_WARNING_PARSER(UnnecessaryParensParser, "unnecessary_parens");
HALVO_RUST_WARNING_PARSER(UnusedStructParser, "unused_struct");
HALVO_RUST_WARNING_PARSER(AmbiguousGlobImportsParser, "ambiguous_glob_imports");
HALVO_RUST_WARNING_PARSER(UnusedMacroParser, "unused_macro");
HALVO_RUST_WARNING_PARSER(UnnecessaryMutParser, "unnecessary_mut");
HALVO_RUST_WARNING_PARSER(UnexpectedCfgParser, "unexpected_cfg");
HALVO_RUST_WARNING_PARSER(ConstantNeverUsedParser, "constant_never_used");
HALVO_RUST_WARNING_PARSER(FunctionNeverUsedParser, "function_never_used");
HALVO_RUST_WARNING_PARSER(NeedlessBorrowParser, "needless_borrow");
HALVO_RUST_WARNING_PARSER(MutableStaticRefParser, "mutable_static_ref");

#undef HALVO_RUST_WARNING_PARSER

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

 private:
  PatternList patterns_;
  regex::Regex duration_;
};

// The Unicode snake-case form of a name: every Uppercase character becomes "_" and its
// full lower-case mapping; leading underscores are dropped ("XMLParser" -> "x_m_l_parser").
std::string to_snake_case(std::string_view name);

// Names of the public functions quoted in a block, joined as prose: "a", "a and b",
// "a, b, and c"; "unknown" for none.
std::string collect_pub_fn_names(std::string_view text);
// The first line holding "pub fn" or "fn ", trimmed.
std::optional<std::string> find_first_fn_line(std::string_view text);

}  // namespace halvo::admin::code_quality
