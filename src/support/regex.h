#pragma once
// Regular expressions for the whole system: RE2 underneath, so matching runs in
// linear time and is safe for patterns that come from repository files.
//
// Pattern dialect (what callers may rely on):
//  - `\d`, `\s`, `\w` (and `\D`, `\S`, `\W`) are Unicode-aware: decimal digits,
//    White_Space and word characters of any script. Inside a bracket class the
//    negated forms `\S`, `\W` fall back to their ASCII meaning.
//  - `$` matches only at the very end of the text (not before a final "\n")
//    unless multi-line mode is on; `^` only at the start.
//  - Named groups as `(?P<name>...)` or `(?<name>...)`.
//  - No lookaround and no backreferences: such a pattern is a compile error.
//  - `\b` is an ASCII word boundary.
//
// Replacement texts use `$1`, `${1}`, `$name`, `${name}` and `$$` for a dollar;
// a group that did not take part (or does not exist) expands to nothing.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace re2 {
class RE2;
}

namespace halvo::regex {

struct Options {
  bool case_insensitive = false;
  bool multi_line = false;           // `^` and `$` also at line starts and ends
  bool dot_matches_newline = false;  // `.` also matches "\n"
};

class Regex;

// One match with its capture groups. Holds views into the searched text: the text
// must outlive the match.
class Match {
 public:
  std::string_view str() const { return *group(0); }  // the whole match
  std::size_t start() const { return spans_[0]->first; }
  std::size_t end() const { return spans_[0]->second; }

  std::size_t size() const { return spans_.size(); }  // groups incl. group 0
  // A group by index or name; nullopt when it did not take part (or is unknown).
  std::optional<std::string_view> group(std::size_t index) const;
  std::optional<std::string_view> group(std::string_view name) const;
  // The group's text, "" when it did not take part.
  std::string get(std::size_t index) const;
  std::string get(std::string_view name) const;
  bool has(std::size_t index) const { return index < spans_.size() && spans_[index].has_value(); }

  // Byte offsets of a group in the searched text.
  std::optional<std::pair<std::size_t, std::size_t>> span(std::size_t index) const;

  // Expands a replacement template (`$1`, `${name}`, `$$`) against this match.
  std::string expand(std::string_view replacement) const;

 private:
  friend class Regex;
  std::string_view text_;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> spans_;
  std::shared_ptr<const std::map<std::string, int>> names_;
};

// A compiled pattern. Cheap to copy (shares the compiled program), safe to use from
// several threads at once.
class Regex {
 public:
  // Compiles `pattern`; a bad pattern answers an error text naming the pattern and
  // RE2's reason.
  static Result<Regex> compile(std::string_view pattern, Options options = {});
  // For patterns written in the program itself: a bad one is a programming error
  // and aborts with a message.
  static Regex must(std::string_view pattern, Options options = {});

  const std::string& pattern() const { return pattern_; }
  std::size_t group_count() const;  // capture groups, without group 0
  // Names of the groups, by index (empty for unnamed ones); index 0 is "".
  std::vector<std::string> group_names() const;

  bool is_match(std::string_view text) const;
  // Whole-text match (as if the pattern were wrapped in `^(?:...)$`).
  std::optional<Match> full_match(std::string_view text) const;
  // Whether the whole text matches, without the groups: cheaper than full_match().
  bool is_full_match(std::string_view text) const;
  // First match at or after byte offset `from`.
  std::optional<Match> find(std::string_view text, std::size_t from = 0) const;
  // Byte offsets of the first match as a whole, without its groups: cheaper than find().
  std::optional<std::pair<std::size_t, std::size_t>> find_span(std::string_view text) const;
  // All non-overlapping matches, left to right; an empty match never repeats at the
  // position of the previous match's end.
  std::vector<Match> find_all(std::string_view text) const;

  std::string replace(std::string_view text, std::string_view replacement) const;      // first match
  std::string replace_all(std::string_view text, std::string_view replacement) const;  // every match
  std::string replace_all(std::string_view text, const std::function<std::string(const Match&)>& fn) const;

  // Splits around the matches.
  std::vector<std::string_view> split(std::string_view text) const;

 private:
  std::optional<Match> run(std::string_view text, std::size_t from, int anchor) const;

  std::string pattern_;
  std::shared_ptr<const re2::RE2> re_;
  std::shared_ptr<const std::map<std::string, int>> names_;
};

// Escapes every meta character so the text matches itself literally.
std::string escape(std::string_view literal);

}  // namespace halvo::regex
