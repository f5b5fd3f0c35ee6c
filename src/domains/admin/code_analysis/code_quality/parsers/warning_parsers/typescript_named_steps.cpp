/*
 * Drives twelve kinds of TypeScript checker issue from one table, so that a kind is data and the
 * code after the table is the same for all of them. A row's markers decide whether it takes a
 * line, its regexes pull named values such as a property or a type out of the message, and its
 * hints turn those values into advice. The steps run in a fixed order: accept, extract the
 * message, match, build the issue, add hints, then attach metadata. Parsing changes nothing in the
 * row; the values and the issue are local to each call.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_named_steps.h"

#include <algorithm>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"

namespace halvo::code_quality {

// In registry order. A hint's "$" stands for the value of the name it is for.
const std::vector<TypeScriptNamedKind>& TypeScriptNamedKind::table() {
  using enum CodeIssueSeverity;
  // Built on the first call and kept until the program ends. In each row, markers is a list of
  // alternatives whose parts must all occur, and each pattern names its capture groups from left
  // to right. A group name must also stand in names, or parse drops the value. Where one pattern's
  // text begins another's, the longer goes first: "Cannot find name 'a'. Did you mean 'b'?" has to
  // reach the pattern that also captures the suggestion. Patterns that capture between double
  // quotes need the R"re( form, since their )" would end a plain raw string.
  static const std::vector<TypeScriptNamedKind> kinds = {
      {.kind = "typescript_property_access",
       .texts = {"typescript_property_access", "typescript_property_access", "TS2339", Error},
       .markers = {{": error TS2339"},
                   {"Property", "does not exist on type"},
                   {"Property", "is missing in type"},
                   {"Property", "is private and only accessible"}},
       .fallback = "TypeScript property access error",
       .patterns =
           {
               {R"re(Property '([^']+)' does not exist on type '([^']+)')re", {"property_name", "type_name"}},
               {R"re(Property "([^"]+)" does not exist on type "([^"]+))re", {"property_name", "type_name"}},
               {R"re(Property '([^']+)' is missing in type '([^']+)')re", {"property_name", "type_name"}},
               {R"re(Property '([^']+)' does not exist on type ([^']+))re", {"property_name", "type_name"}},
           },
       .names = {"property_name", "type_name"},
       .suggestions =
           {
               "Check if the property name is spelled correctly",
               "Verify that the property exists on the object type",
               "Consider using optional chaining (?.) if the property might be undefined",
               "Check the interface/type definition for the object",
           },
       .hints =
           {
               for_name("property_name",
                        {"Verify that '$' is a valid property", "Check for typos in the property name '$'"}),
               for_name("type_name",
                        {"Review the type definition for '$'", "Check if you need to extend the '$' interface"}),
               help_lines_here(),
           },
       .metadata_type = "property_access"},
      {.kind = "typescript_argument_type",
       .texts = {"typescript_argument_type", "typescript_argument_type", "TS2345", Error},
       .markers = {{": error TS2345"},
                   {"Argument of type", "is not assignable to parameter of type"},
                   {"No overload matches this call"},
                   {"Expected", "arguments, but got"}},
       .fallback = "TypeScript argument type error",
       .patterns =
           {
               {R"re(Argument of type '([^']+)' is not assignable to parameter of type '([^']+)')re",
                {"argument_type", "parameter_type"}},
               {R"re(Argument of type "([^"]+)" is not assignable to parameter of type "([^"]+))re",
                {"argument_type", "parameter_type"}},
           },
       .names = {"argument_type", "parameter_type"},
       .suggestions =
           {
               "Check the function signature and parameter types",
               "Ensure the argument type matches the expected parameter type",
               "Consider using type assertions or type guards if appropriate",
               "Review the function overloads if multiple signatures exist",
           },
       .hints =
           {
               for_name("argument_type", {"Verify that '$' is compatible with the expected type"}),
               for_name("parameter_type", {"Check if you need to convert the argument to '$'"}),
               help_lines_here(),
           },
       .metadata_type = "argument_type_mismatch"},
      {.kind = "typescript_export_conflicts",
       .texts = {"typescript_export_conflict", "typescript_export_conflicts", "TS2308", Error},
       .markers = {{"TS2308"}},
       .fallback = "TypeScript export conflict error",
       .patterns =
           {
               {R"re(Module "([^"]+)" has already exported a member named '([^']+)')re",
                {"module_name", "member_name"}},
               {R"re(Module '([^']+)' has already exported a member named '([^']+)')re",
                {"module_name", "member_name"}},
               {R"re(Duplicate export of '([^']+)')re", {"member_name"}},
           },
       .names = {"member_name", "module_name"},
       .suggestions =
           {
               "Resolve the duplicate export by removing one of the conflicting exports",
               "Use explicit re-export syntax to resolve ambiguity",
               "Check for duplicate export statements in the same file",
               "Verify that barrel exports don't conflict with direct exports",
           },
       .hints =
           {
               for_name("module_name", {"Check the '$' module for duplicate export statements"}),
               for_name("member_name",
                        {"Remove duplicate export of '$'", "Use 'export { $ } from \"...\"' syntax for re-exports"}),
               help_lines_here(),
           },
       .metadata_type = "export_conflict",
       .keywords = {"export"}},
      {.kind = "typescript_name_resolution_errors",
       .texts = {"typescript_name_resolution", "typescript_name_resolution_errors", "TS2304", Error},
       .markers = {{"TS2304"}, {"Cannot find name"}, {"is not defined"}},
       .fallback = "TypeScript name resolution error",
       .patterns =
           {
               {R"(Cannot find name '([^']+)'\. Did you mean '([^']+)'\?)", {"missing_name", "suggestion"}},
               {R"(Cannot find name '([^']+)')", {"missing_name"}},
               {R"('([^']+)' is not defined)", {"missing_name"}},
               {R"(Cannot resolve name '([^']+)')", {"missing_name"}},
           },
       .names = {"missing_name", "suggestion"},
       .suggestions =
           {
               "Check if the name is correctly spelled",
               "Verify that the name is imported from the correct module",
               "Ensure the module containing the name is properly exported",
               "Check for typos in variable, function, or type names",
               "Verify that the name exists in the current scope",
           },
       .hints =
           {
               for_name("missing_name", {"Import '$' from the correct module",
                                         "Check if '$' is properly exported from its source",
                                         "Verify the spelling of '$'"}),
               help_lines_here(),
               for_name("suggestion", {"Did you mean '$'?"}),
           },
       .metadata_type = "name_resolution"},
      {.kind = "typescript_comparison_errors",
       .texts = {"typescript_comparison_error", "typescript_comparison_errors", "TS2367", Error},
       .markers = {{"TS2367"}, {"comparison appears to be unintentional"}, {"cannot be applied to types"}},
       .fallback = "TypeScript comparison error",
       .patterns =
           {
               {R"(This comparison appears to be unintentional because the types '([^']+)' and '([^']+)' have no overlap)",
                {"type1", "type2"}},
               {R"(Operator '([^']+)' cannot be applied to types '([^']+)' and '([^']+)')",
                {"operator", "type1", "type2"}},
               {R"(Type '([^']+)' is not assignable to type '([^']+)')", {"type1", "type2"}},
               {R"(Argument of type '([^']+)' is not assignable to parameter of type '([^']+)')", {"type1", "type2"}},
           },
       .names = {"operator", "type1", "type2"},
       .suggestions =
           {
               "Check if the types are compatible for the operation",
               "Verify that both types can be compared or operated on",
               "Consider using type guards or type assertions if appropriate",
               "Check if you need to convert one type to another before comparison",
               "Review the type definitions to understand the incompatibility",
           },
       .hints =
           {
               for_name("type1", {"Review the definition of type '$'"}),
               for_name("type2", {"Review the definition of type '$'"}),
               for_name("operator", {"Check if operator '$' is valid for the given types",
                                     "Consider using a different operator or method for these types"}),
               help_lines_here(),
           },
       .metadata_type = "comparison_error"},
      {.kind = "typescript_conversion_errors",
       .texts = {"typescript_conversion_error", "typescript_conversion_errors", "TS2352", Error},
       .markers = {{"TS2352"}, {"Conversion of type"}, {"may be a mistake"}, {"Cannot convert"}},
       .fallback = "TypeScript conversion error",
       .patterns =
           {
               {R"(Conversion of type '([^']+)' to type '([^']+)' may be a mistake because neither type sufficiently overlaps with the other)",
                {"source_type", "target_type"}},
               {R"(Cannot convert '([^']+)' to '([^']+)' because only '([^']+)' is a callable type)",
                {"source_type", "target_type", "callable_type"}},
               {R"(Type '([^']+)' is not assignable to type '([^']+)')", {"source_type", "target_type"}},
               {R"(Argument of type '([^']+)' is not assignable to parameter of type '([^']+)')",
                {"source_type", "target_type"}},
           },
       .names = {"callable_type", "source_type", "target_type"},
       .suggestions =
           {
               "Check if the type conversion is intentional",
               "Verify that both types are compatible for the operation",
               "Consider using type assertions if the conversion is safe",
               "Review the type definitions to understand the incompatibility",
               "Check if you need to implement a type guard or validation",
           },
       .hints =
           {
               for_name("source_type", {"Review the definition of source type '$'"}),
               for_name("target_type", {"Review the definition of target type '$'"}),
               for_name("callable_type",
                        {"Check if '$' is actually callable", "Verify that '$' has the expected function signature"}),
               help_lines_here(),
               when_block_holds({"TS2352", "may be a mistake"},
                                {"If this conversion is intentional, convert the expression to 'unknown' first",
                                 "Use type assertion: 'as unknown as TargetType'",
                                 "Consider using a type guard to validate the conversion"}),
           },
       .metadata_type = "conversion_error"},
      {.kind = "typescript_unused_destructuring_errors",
       .texts = {"typescript_unused_destructuring", "typescript_unused_destructuring_errors", "TS6198", Warning},
       .markers = {{"TS6198"},
                   {"All destructured elements are unused"},
                   {"Destructured element"},
                   {"is assigned a value but never used"}},
       .fallback = "TypeScript unused destructuring error",
       .patterns =
           {
               {R"(Destructured element '([^']+)' is unused)", {"element_name"}},
               {R"(Variable '([^']+)' is assigned a value but never used)", {"element_name"}},
           },
       .names = {"element_name"},
       .suggestions =
           {
               "Remove unused destructured elements",
               "Use an underscore prefix for intentionally unused variables (e.g., _unused)",
               "Consider if you need the destructuring at all",
               "Check if you can destructure only the elements you need",
               "Use object destructuring with rest operator if you need some elements",
           },
       .hints =
           {
               for_name("element_name", {"Remove unused destructured element '$'",
                                         "Consider renaming '$' to '_$' if intentionally unused"}),
               help_lines_here(),
               when_block_holds({"TS6198", "All destructured elements are unused"},
                                {"Remove the entire destructuring statement if all elements are unused",
                                 "Use object destructuring only for the properties you need",
                                 "Consider using a different approach if you don't need the destructured values"}),
           },
       .metadata_type = "unused_destructuring"},
      {.kind = "typescript_unknown_type_errors",
       .texts = {"typescript_unknown_type", "typescript_unknown_type_errors", "TS18046", Warning},
       .markers = {{"TS18046"}, {"is of type 'unknown'"}},
       .fallback = "TypeScript unknown type error",
       .patterns = {{R"('([^']+)' is of type 'unknown')", {"variable_name"}}},
       .names = {"variable_name"},
       .suggestions =
           {
               "Add type assertion to narrow the unknown type",
               "Use type guards to check the type before using the variable",
               "Consider using 'any' type if you're certain about the structure",
               "Add proper type annotations to the variable declaration",
               "Use type predicates to narrow down the unknown type",
               "Consider using union types if you know the possible types",
           },
       .hints =
           {
               for_name("variable_name", {"Add type annotation for '$': let $: SpecificType",
                                          "Use type assertion for '$': $ as SpecificType",
                                          "Add runtime type check for '$' before using it",
                                          "Consider using 'typeof $' to check the type at runtime"}),
               help_lines_here(),
               when_block_holds({"TS18046", "is of type 'unknown'"},
                                {"Unknown types require explicit type checking before use",
                                 "Use 'instanceof' or 'typeof' checks to narrow the type",
                                 "Consider using the 'in' operator to check for property existence",
                                 "Use type assertion with 'as' when you're confident about the type"}),
           },
       .metadata_type = "unknown_type"},
      {.kind = "typescript_import_type_errors",
       .texts = {"typescript_import_type", "typescript_import_type_errors", "TS1361", Warning},
       .markers = {{"TS1361"},
                   {"cannot be used as a value because it was imported using 'import type'"},
                   {"Type-only import cannot be used as a value"},
                   {"is a type, but is being used as a value"}},
       .fallback = "TypeScript import type error",
       .patterns =
           {
               {R"('([^']+)' cannot be used as a value because it was imported using 'import type')",
                {"import_name"}},
               {R"('([^']+)' is a type, but is being used as a value)", {"import_name"}},
               {R"(Cannot use type-only import '([^']+)' as a value)", {"import_name"}},
           },
       .names = {"import_name"},
       .suggestions =
           {
               "Change 'import type' to regular 'import' if you need to use the value at runtime",
               "Use 'import type' only for types, interfaces, and type aliases",
               "Separate type imports from value imports: import { Type } from 'module'; "
               "import type { Interface } from 'module'",
               "Check if you need both the type and the value from the same import",
               "Consider using 'import type' for types and regular 'import' for values",
               "Verify that the imported item is actually a type, not a value",
           },
       .hints =
           {
               for_name("import_name",
                        {"Change 'import type { $ }' to 'import { $ }' if you need the value",
                         "Check if '$' is a type, interface, or class that should be imported as type",
                         "Consider importing '$' as both type and value if needed",
                         "Verify that '$' is not a function, class instance, or other runtime value"}),
               help_lines_here(),
               when_block_holds({"TS1361", "cannot be used as a value because it was imported using 'import type'"},
                                {"'import type' is for compile-time type information only",
                                 "Runtime values require regular 'import' statements",
                                 "Use 'import type' for interfaces, types, and type aliases",
                                 "Use regular 'import' for classes, functions, and other runtime values"}),
           },
       .metadata_type = "import_type"},
      {.kind = "typescript_possibly_undefined_errors",
       .texts = {"typescript_possibly_undefined", "typescript_possibly_undefined_errors", "TS18048", Warning},
       .markers = {{"TS18048"}, {"is possibly 'undefined'"}, {"is possibly 'null'"}},
       .fallback = "TypeScript possibly undefined error",
       .patterns =
           {
               {R"('([^']+)' is possibly 'undefined')", {"variable_name"}},
               {R"('([^']+)' is possibly 'null')", {"variable_name"}},
           },
       .names = {"variable_name"},
       .suggestions =
           {
               "Add null/undefined checks before using the variable",
               "Use optional chaining (?.) to safely access properties",
               "Use nullish coalescing (?\?) to provide default values",
               "Add type guards to narrow the type before use",
               "Consider using non-null assertion (!) if you're certain the value exists",
               "Check if the variable should be initialized with a default value",
           },
       .hints =
           {
               for_name("variable_name", {"Add null check for '$': if ($ !== null && $ !== undefined)",
                                          "Use optional chaining for '$': $?.property",
                                          "Provide default value for '$': $ ?? defaultValue",
                                          "Use non-null assertion for '$': $!.property (if certain)"}),
               help_lines_here(),
               when_block_holds(
                   {"TS18048", "is possibly 'undefined'"},
                   {"TypeScript strict null checks require explicit handling of undefined values",
                    "Use conditional statements to ensure the value exists before use",
                    "Consider using the 'in' operator to check for property existence",
                    "Use type predicates to narrow the type: function isDefined(value): "
                    "value is NonNullable<typeof value>"}),
           },
       .metadata_type = "possibly_undefined"},
      {.kind = "typescript_spread_type_errors",
       .texts = {"typescript_spread_type", "typescript_spread_type_errors", "TS2698", Warning},
       .markers = {{"TS2698"},
                   {"Spread types may only be created from object types"},
                   {"Cannot spread type"},
                   {"is not spreadable"},
                   {"Spread operator cannot be used"}},
       .fallback = "TypeScript spread type error",
       .patterns =
           {
               {R"(Cannot spread type '([^']+)' because it is not an object type)", {"type_name"}},
               {R"(Type '([^']+)' is not spreadable)", {"type_name"}},
               {R"(Spread operator cannot be used on type '([^']+)')", {"type_name"}},
               {R"('([^']+)' is not an object type and cannot be spread)", {"type_name"}},
           },
       .names = {"type_name"},
       .suggestions =
           {
               "Ensure the value being spread is an object type (not primitive)",
               "Check if you need to wrap the value in an object before spreading",
               "Verify that the type is an interface, type alias, or object literal",
               "Consider using type assertion if you're certain about the object structure",
               "Check if you need to destructure the value instead of spreading it",
               "Ensure the spread operator is used on arrays or objects, not primitives",
           },
       .hints =
           {
               for_name("type_name", {"Check if '$' is actually an object type",
                                      "Consider wrapping '$' in an object: { ...$ }",
                                      "Verify that '$' is not a primitive type (string, number, boolean)",
                                      "Check if '$' should be an array or object instead"}),
               help_lines_here(),
               when_block_holds({"TS2698", "Spread types may only be created from object types"},
                                {"The spread operator (...) only works on object types, not primitives",
                                 "Use the spread operator on objects: { ...object }",
                                 "Use the spread operator on arrays: [...array]",
                                 "Check if you're trying to spread a string, number, or boolean",
                                 "Consider using Object.assign() for object merging instead of spread"}),
           },
       .metadata_type = "spread_type"},
      {.kind = "typescript_export_member_errors",
       .texts = {"typescript_export_member", "typescript_export_member_errors", "TS2724", Warning},
       .markers = {{"TS2724"}, {"has no exported member"}, {"Cannot find exported member"}, {"is not exported from"}},
       .fallback = "TypeScript export member error",
       .patterns =
           {
               {R"('([^']+)' has no exported member named '([^']+)'\. Did you mean '([^']+)'\?)",
                {"module_name", "member_name", "suggestion"}},
               {R"('([^']+)' has no exported member named '([^']+)')", {"module_name", "member_name"}},
               {R"(Module '([^']+)' has no exported member '([^']+)')", {"module_name", "member_name"}},
               {R"(Cannot find exported member '([^']+)' in module '([^']+)')", {"member_name", "module_name"}},
               {R"('([^']+)' is not exported from '([^']+)')", {"member_name", "module_name"}},
           },
       .names = {"member_name", "module_name", "suggestion"},
       .suggestions =
           {
               "Check if the member name is spelled correctly",
               "Verify that the member is actually exported from the module",
               "Check if you need to use a different import syntax",
               "Verify the module path is correct",
               "Check if the member is exported as default or named export",
               "Consider using barrel exports (index.ts) for cleaner imports",
           },
       .hints =
           {
               for_name("module_name", {"Check the exports in module '$'", "Verify that '$' is the correct module path",
                                        "Check if '$' has an index.ts file with exports"}),
               for_name("member_name", {"Check if '$' is exported as a named export",
                                        "Verify that '$' is not a default export",
                                        "Check if '$' is exported from a different module"}),
               help_lines_here(),
               when_block_holds({"TS2724", "has no exported member named"},
                                {"TypeScript cannot find the specified export in the module",
                                 "Check the module's export statements and import syntax",
                                 "Verify that the member is exported before importing it",
                                 "Consider using 'export * from' for re-exporting all members"}),
               for_name("suggestion", {"Did you mean '$'?", "Try importing '$' instead"}),
           },
       .metadata_type = "export_member"},
  };
  // Callers get a reference to the one table, so references to its rows stay valid after the call.
  // Initialisation of a function-local static is thread-safe in C++, and the table is const from
  // then on. Two texts in it are split over adjacent string literals, the suggestion on separating
  // type imports and the hint on type predicates for undefined values. The compiler joins each
  // pair, so a comma put between the halves would make two entries, and a comma lost between two
  // entries would merge them.
  return kinds;
}

// Lists the row's regex texts in row order, one per pattern. parse uses the match's index to look
// up the same vector, so a parser meant for this row must hold its patterns in exactly this order;
// sorting, filtering or dropping duplicates here would assign captured values to the wrong names.
// For the export-conflict row the result has three entries, and index 2 is the "Duplicate export"
// pattern, whose single group is member_name, not module_name.
std::vector<std::string_view> TypeScriptNamedKind::pattern_texts() const {
  std::vector<std::string_view> out;
  out.reserve(patterns.size());
  // Only views are collected and no text is copied; with rows from table() the text behind them
  // lasts as long as the program.
  for (const auto& p : patterns) out.push_back(p.text);
  return out;
}

// Returns an issue if the row takes the line and nullopt otherwise. Acceptance rests on the
// markers alone, so a line may be taken although no pattern fits: "Expected 2 arguments, but got
// 1" satisfies the argument row, matches neither of its regexes, and still yields an issue with
// the fixed suggestions but no named values. The parser passed in supplies first_match and
// new_issue, and must belong to this row. The context is optional and is handed on as it came;
// this method does not look into it.
std::optional<CodeIssue> TypeScriptNamedKind::parse(const TypeScriptParser& parser, std::string_view text,
                                                    std::optional<std::string_view> context) const {
  // One marker suffices, but each of its parts must be found, in whatever order they stand.
  // "Property 'id' does not exist on type 'User'" satisfies the second marker of the property row,
  // while "Property 'id' is optional" fails all four. The first two rows want the code as ": error
  // TS2339" or ": error TS2345"; the others accept the bare code anywhere in the line. An empty
  // part list would accept every line, since all_of over nothing is true, so a row must not have
  // one; a row with no markers takes nothing.
  const bool taken = std::any_of(markers.begin(), markers.end(), [&](const auto& parts) {
    return std::all_of(parts.begin(), parts.end(), [&](std::string_view part) { return contains(text, part); });
  });
  // Leaving here comes before any regex runs, so a line of another kind costs this row only the
  // substring searches.
  if (!taken) return std::nullopt;
  // Markers were tested on the whole line, but the patterns run on this message, which is also
  // what the issue shows. A marker such as the error code can therefore lie outside the text the
  // patterns see. The second argument is the row's own wording, so each kind brings its own
  // default.
  const std::string_view message = typescript_message(text, fallback);
  // One slot per entry of names, in that order and not in the order of the regex groups. The
  // export-conflict row lists member_name before module_name although its first two patterns
  // capture the module first; filling the slots by name keeps the two orders independent.
  std::vector<NamedValue> values;
  values.reserve(names.size());
  // Each slot starts as nullopt and is kept even if nothing fills it, so the later steps receive
  // the full set of names and can tell a missing value from a captured one. "Duplicate export of
  // 'Foo'" sets member_name and leaves module_name empty.
  for (auto n : names) values.emplace_back(n, std::nullopt);
  // At most one pattern supplies the values. A pattern whose wording no marker covers matters only
  // here: the conversion row can capture from "Type 'A' is not assignable to type 'B'", yet that
  // wording does not get a line accepted; another marker, such as TS2352, must have done so.
  // Without a match the slots stay empty and the issue is built all the same.
  if (const auto m = parser.first_match(message)) {
    // The index is the position of the matching pattern in the parser's list and is used unchecked
    // on this row's patterns. The two lists must therefore agree in length and order; a parser
    // built for another row could give wrong names or an index past the end, which is undefined
    // behaviour.
    const auto& groups = patterns[m->index].groups;
    // Capture group 0 is the whole match, hence g + 1. For "Operator '+' cannot be applied to
    // types 'string' and 'number'" the groups are operator, type1 and type2: g = 0 stores + from
    // group 1, g = 1 stores string from group 2, and g = 2 stores number from group 3. A group
    // name with no slot is skipped silently, so a misspelt name in the table shows up only as a
    // missing value. The nested search stays cheap because no row has more than three names.
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (auto& [name, value] : values)
        if (name == groups[g]) value = group_of(m, g + 1);
  }

  // The row's texts carry the ids, the TS code and the severity, which is Error for the first six
  // rows and Warning for the last six. The raw line is passed here, not the extracted message.
  CodeIssue issue = parser.new_issue(texts, text, context);
  // Set after new_issue, so the extracted message replaces whatever that step put there.
  issue.message = share_text(message);
  // This must come before the hints, because assignment replaces the whole list and would discard
  // them. The row is const and serves later calls too, so advice specific to this line has to go
  // to the issue's own list.
  issue.suggestions = suggestions;
  // Hints follow the fixed suggestions, and their order in the row is deliberate data: the
  // name-resolution and export-member rows keep the "Did you mean" hint as their last entry, after
  // the help lines. The values have to be filled by now, since name hints are worded with them.
  // With element_name set to tmp, "Consider renaming '$' to '_$'" becomes "Consider renaming 'tmp'
  // to '_tmp'". The context goes along for the entries that depend on the block, such as
  // when_block_holds.
  add_hints(issue.suggestions, hints, values, context);
  // Receives the same values as the hints, so metadata and advice describe the same match,
  // including names left empty. Only the export-conflict row sets keywords, to "export"; the other
  // rows pass the field's default. It runs last, on an issue whose message and suggestions are
  // already in place.
  finish_named_issue(issue, text, context, metadata_type, values, keywords);
  return issue;
}

}  // namespace halvo::code_quality
