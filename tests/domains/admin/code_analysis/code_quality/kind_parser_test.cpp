// The kinds described by rows of a family table: each row has its one parser in the
// registry, and the Rust registry keeps its order and names (the type-checker order is
// pinned beside the type-checker parsers).
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/kind_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parsers.h"

namespace cq = halvo::code_quality;

namespace {
namespace kinds {

using Strings = std::vector<std::string>;

// The kind ids of a family's rows, and of the registry's parsers of that family.
struct Family {
  const char* name;
  // Plain text copied out of the table and the registry, so that both lists can be sorted and
  // compared.
  Strings rows;
  Strings registered;
};

// Sets the rows of one table beside the parsers made from it. The cast succeeds for a parser
// derived from this very KindParser<Base, Kind>, so one with the same base but another table is
// left out of the list.
template <class Base, class Kind>
Family family(const char* name, const cq::WarningParserRegistry& registry) {
  Family f{name, {}, {}};
  for (const auto& row : Kind::table()) f.rows.emplace_back(row.kind);
  for (const auto& p : registry.parsers())
    if (dynamic_cast<const cq::KindParser<Base, Kind>*>(p.get())) f.registered.emplace_back(p->name());
  // The registry need not follow the table's order, so both lists are sorted. Sorting keeps
  // duplicates: a kind registered twice makes the lists differ in length.
  std::sort(f.rows.begin(), f.rows.end());
  std::sort(f.registered.begin(), f.registered.end());
  return f;
}

// A row that no named parser takes is never asked; one taken twice would be asked twice.
TEST(KindTables, EveryRowHasOneParserInTheRegistry) {
  const auto registry = cq::register_warning_parsers();
  const Family families[] = {
      family<cq::RustWarningParser, cq::NeverUsedKind>("never used", registry),
      family<cq::RustWarningParser, cq::DeadItemKind>("dead items", registry),
      family<cq::RustWarningParser, cq::DeadMemberKind>("dead members", registry),
      family<cq::RustWarningParser, cq::MultipleUnusedKind>("grouped unused", registry),
      family<cq::TypeScriptParser, cq::TypeScriptGatedKind>("type-checker, by patterns", registry),
      family<cq::TypeScriptParser, cq::TypeScriptNamedKind>("type-checker, named", registry),
  };
  std::size_t rows = 0;
  for (const auto& f : families) {
    SCOPED_TRACE(f.name);
    // Two empty lists are equal, so without this an empty table with no parsers would pass the
    // comparison below.
    EXPECT_FALSE(f.rows.empty());
    EXPECT_EQ(f.registered, f.rows);
    rows += f.rows.size();
  }
  // A row removed together with its parser leaves its family's lists equal; the total shows the
  // loss. It has to be changed when a row is added.
  EXPECT_EQ(rows, 28u);

  // Counts names across the whole registry, since two families sharing a name would each still
  // match their own table.
  std::map<std::string, int> names;
  for (const auto& p : registry.parsers()) ++names[std::string(p->name())];
  for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
}

TEST(KindTables, AKindWithoutARowIsRefused) {
  // The id lacks the last letter of "constant_never_used". The refusal comes from the constructor,
  // so a wrong id shows as soon as the parser is made, not as a parser that quietly matches
  // nothing.
  struct Misspelt : cq::KindParser<cq::RustWarningParser, cq::NeverUsedKind> {
    Misspelt() : KindParser("constant_never_use") {}
  };
  EXPECT_THROW(Misspelt{}, std::logic_error);
}

// The names are compared unsorted, unlike the families above, so moving a parser fails the test
// even when the set of names stays the same.
TEST(KindTables, RustRegistryOrderAndNames) {
  Strings names;
  for (const auto& p : cq::rust_warning_parsers()) names.emplace_back(p->name());
  EXPECT_EQ(names, (Strings{"unused_import",
                            "unused_struct_fields",
                            "deprecated_function",
                            "unused_associated_items",
                            "unused_methods",
                            "unused_associated_functions",
                            "unused_enum",
                            "unused_variable",
                            "unused_function",
                            "snake_case",
                            "unused_trait",
                            "unused_static",
                            "multiple_unused_methods",
                            "multiple_unused_associated_items",
                            "unused_type_alias",
                            "unreachable_pattern",
                            "overlapping_range",
                            "unused_assignment",
                            "unnecessary_parens",
                            "unused_struct",
                            "ambiguous_glob_imports",
                            "unused_macro",
                            "unnecessary_mut",
                            "unexpected_cfg",
                            "constant_never_used",
                            "function_never_used",
                            "needless_borrow",
                            "mutable_static_ref",
                            "cargo_summary"}));
}

}  // namespace kinds
}  // namespace
