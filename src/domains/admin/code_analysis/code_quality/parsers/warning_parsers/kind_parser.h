#pragma once
// How a warning parser class is declared. A parser with steps of its own is a class
// that implements `parse` (HALVO_WARNING_PARSER). The kinds of a family whose kinds
// differ only in words and patterns are rows of the family's table, kept beside the
// family's steps: each kind's parser is a KindParser for its row (HALVO_KIND_PARSER),
// so a new kind of such a family is a row there and its name in the registry.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/code_issue.h"

namespace halvo::code_quality {

// The row of a family's table with the kind id `kind`; std::logic_error when there is
// none, which only a misspelt declaration can cause.
template <class Kind>
const Kind& row_named(const std::vector<Kind>& table, std::string_view kind) {
  for (const auto& row : table)
    if (row.kind == kind) return row;
  throw std::logic_error("no row in its family's table for the warning kind " + std::string(kind));
}

// The parser of one row of a family. `Kind` is the family's row: `Kind::table()` holds
// one row per kind, `row.kind` is the kind id (the parser's name), `row.pattern_texts()`
// the patterns the parser is built with, and `row.parse(parser, line, context)` the
// family's steps, given the parser's patterns and location extractor through `Base`.
template <class Base, class Kind>
class KindParser : public Base {
 public:
  std::optional<CodeIssue> parse(std::string_view line, std::optional<std::string_view> context) const final {
    return kind_.parse(*this, line, context);
  }
  std::string_view name() const final { return kind_.kind; }

 protected:
  explicit KindParser(std::string_view kind) : KindParser(row_named(Kind::table(), kind)) {}

 private:
  explicit KindParser(const Kind& row) : Base(row.pattern_texts()), kind_(row) {}
  const Kind& kind_;  // a row of the family's table, which lives as long as the process
};

}  // namespace halvo::code_quality

// A parser with steps of its own: `Type::Type()` and `Type::parse` are written in its file.
#define HALVO_WARNING_PARSER(Type, Base, kind)                                                                    \
  class Type final : public Base {                                                                                \
   public:                                                                                                        \
    Type();                                                                                                       \
    std::optional<CodeIssue> parse(std::string_view line, std::optional<std::string_view> context) const override; \
    std::string_view name() const override { return kind; }                                                       \
  }

// The parser of the row `kind` of the family whose row type is `Kind`.
#define HALVO_KIND_PARSER(Type, Base, Kind, kind) \
  class Type final : public KindParser<Base, Kind> {  \
   public:                                            \
    Type() : KindParser(kind) {}                      \
  }
