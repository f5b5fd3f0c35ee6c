#pragma once
// Steps shared by the compiler-warning parsers: pattern rules, the
// source-line lookup, hint collection and the usual issue fields.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/code_issue.h"
#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"
#include "support/regex.h"
#include "support/text/text.h"

namespace halvo::code_quality {

// A list handed to a step: a braced list written at the call, which lives until the
// call ends, or a list kept elsewhere, such as a row of a kind table.
template <class T>
class ListView {
 public:
  ListView() = default;
  ListView(std::initializer_list<T> items) : items_(items.begin(), items.size()) {}
  ListView(std::span<const T> items) : items_(items) {}
  ListView(const std::vector<T>& items) : items_(items) {}
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

 private:
  std::span<const T> items_;
};

// Leading and trailing Unicode White_Space removed.
std::string trimmed(std::string_view text);
using text::contains;

// A parser's ordered patterns, and all of them as one alternation so that a line that
// none of them matches is turned away with a single search. Before that search, a plain
// substring test: every match of a pattern holds that pattern's needle, so a line that
// holds no needle matches none of them.
struct Needle {
  std::string text;     // empty: the pattern has none
  bool folded = false;  // compared without regard to ASCII case; `text` is in lower case
  // A byte of `text` that is rare in tool output, looked for first: a line without it
  // cannot hold the needle. Zero when there is none worth the look.
  char probe = 0;
  friend bool operator==(const Needle&, const Needle&) = default;
};

// While the dispatcher offers one line to the parsers, the bytes the line holds are
// known once, so that a needle whose rare byte is missing is turned away at once.
struct LineBytes {
  std::string_view line;
  std::uint64_t present[4] = {0, 0, 0, 0};
  std::optional<std::string> lowered;  // made when a needle without case first asks
  bool holds(char c) const {
    const auto b = static_cast<unsigned char>(c);
    return (present[b >> 6] >> (b & 63)) & 1u;
  }
};
class LineScope {
 public:
  explicit LineScope(std::string_view line);
  ~LineScope();
  LineScope(const LineScope&) = delete;
  LineScope& operator=(const LineScope&) = delete;

 private:
  LineBytes* previous_;
  LineBytes bytes_;
};
struct PatternList {
  std::vector<regex::Regex> list;
  regex::Regex any;
  std::vector<Needle> needles;  // each pattern's, once; none when some pattern has none
};
PatternList compile_all(ListView<std::string_view> patterns);
// The needle of one pattern: its required literal; for a pattern that starts with "(?i)",
// a part of it without the letters that other characters match without regard to case.
Needle needle_of(std::string_view pattern);
// Whether one of the patterns matches somewhere in `line`.
bool any_matches(const PatternList& patterns, std::string_view line);
// False only when no pattern can match `line`, told by the needles alone.
bool may_match(const PatternList& patterns, std::string_view line);

// The longest run of plain characters that every match of `pattern` holds in a row (read
// conservatively: outside groups, classes and repeats, in a pattern without a top-level
// "|" or inline flags); none when there is no such run.
std::optional<std::string> required_literal(std::string_view pattern);

// Rule A: the first pattern that matches with group 1 taking part.
std::optional<regex::Match> match_rule_a(const PatternList& patterns, std::string_view line);
// Rule B: the first pattern that matches; `index` tells which.
struct RuleBMatch {
  std::size_t index;
  regex::Match match;
};
std::optional<RuleBMatch> match_rule_b(const PatternList& patterns, std::string_view line);

// The texts between backticks, in order, duplicates kept.
std::vector<std::string> backticked_names(std::string_view captured);
using text::join;

// The quoted source line numbered `n`: pass 1 the gutter line "N | code" (code trimmed);
// pass 2 the first line holding one keyword (any when none given), the number and "|".
std::optional<std::string> find_source_line(std::string_view text, std::optional<std::uint32_t> n,
                                            const std::vector<std::string_view>& keywords);
// The whole quoted line whose gutter carries the number `n`, trimmed.
std::optional<std::string> find_numbered_line(std::string_view text, std::optional<std::uint32_t> n);
// The first line holding `a` and, when given, `b`, trimmed.
std::optional<std::string> first_line_with(std::string_view text, std::string_view a, std::string_view b = {});

// One hint rule: the line must contain `first` and (when not empty) `second`; then
// `make` gives the suggestion, or nothing. The first fitting rule ends the line's turn.
// The suggestions come sorted, each once.
struct HintRule {
  std::string_view first;
  std::string_view second;
  std::function<std::optional<std::string>(std::string_view line)> make;
  std::string_view fixed_text = {};  // what `make` always gives, for a fixed_hint
};
HintRule fixed_hint(std::string_view first, std::string_view second, std::string_view text);
std::vector<std::string> collect_hint_suggestions(std::string_view text, const std::vector<HintRule>& rules);
void sort_unique(std::vector<std::string>& list);

// The text the parsers read: the context when there is one, else the line.
inline std::string_view text_of(std::string_view line, std::optional<std::string_view> context) {
  return context ? *context : line;
}

// The decimal line number, or "unknown".
std::string number_or_unknown(const FileLocation& loc);

// The location fields of an issue: file, line number (twice), column, full path,
// directory, extension and the label.
void fill_location(CodeIssue& issue, const FileLocation& loc);
// The same where the location was found; otherwise only the file, "unknown".
void fill_found_location(CodeIssue& issue, const FileLocation& loc);

// An issue with the usual fields of a full-location parser filled from the location:
// id, kind, lint, file, line numbers, Warning, full path, directory, extension, label,
// and rawLine as the decimal line number or "unknown".
CodeIssue full_location_issue(std::string_view kind, std::string_view lint, const FileLocation& loc);

// A fresh random version-4 UUID, lower-case hyphenated.
std::string new_issue_id();

}  // namespace halvo::code_quality
