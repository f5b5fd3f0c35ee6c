/*
 * Turns lines away cheaply, applies ordered patterns, looks up quoted source and hints, and fills
 * issues for the warning parsers. compile_all derives a needle from each pattern; may_match tests
 * the needles first, then the joint alternation runs, and only then do rules A and B try the
 * patterns one by one. A LineScope records the bytes of the current line for its thread, which
 * spares may_match repeated scans of that line. The needles must stay conservative: one that a
 * match could lack would silently lose warnings.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"

#include <algorithm>

#include "support/text/text.h"
#include "support/uuid.h"

namespace halvo::code_quality {

std::string trimmed(std::string_view text) { return std::string(text::trim(text)); }

namespace {

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of a counted repeat "{n}", "{n,}" or "{n,m}" starting at `at`, else npos.
std::size_t counted_repeat_end(std::string_view p, std::size_t at) {
  // For "{2,5}" at 0 the scan passes "2", the comma and "5", finds "}" at 4 and returns 5.
  std::size_t i = at + 1;
  const std::size_t digits = i;
  while (i < p.size() && p[i] >= '0' && p[i] <= '9') ++i;
  // A first number is required, so "{,3}" does not count as a repeat here.
  if (i == digits) return std::string_view::npos;
  if (i < p.size() && p[i] == ',') {
    ++i;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9') ++i;
  }
  return i < p.size() && p[i] == '}' ? i + 1 : std::string_view::npos;
}

// The end of the bracket class starting at `at`, else npos.
std::size_t class_end(std::string_view p, std::size_t at) {
  std::size_t i = at + 1;
  if (i < p.size() && p[i] == '^') ++i;
  if (i < p.size() && p[i] == ']') ++i;  // a leading "]" is a member
  while (i < p.size() && p[i] != ']') {
    // With the step at the end of the loop this skips two characters, so "\]" does not close the
    // class.
    if (p[i] == '\\') ++i;
    else if (p[i] == '[' && i + 1 < p.size() && p[i + 1] == ':') {
      // A named class such as "[:alpha:]" has its own "]", which must not end the outer one: in
      // "[[:alpha:]]" the scan jumps to that inner bracket, steps past it and returns 11.
      auto close = p.find(":]", i + 2);
      if (close == std::string_view::npos) return close;
      i = close + 1;
    }
    ++i;
  }
  return i < p.size() ? i + 1 : std::string_view::npos;
}

// The end of the escape starting at `at` (a backslash), else npos.
std::size_t escape_end(std::string_view p, std::size_t at) {
  if (at + 1 >= p.size()) return std::string_view::npos;
  const char c = p[at + 1];
  if ((c == 'p' || c == 'P' || c == 'x') && at + 2 < p.size() && p[at + 2] == '{') {
    auto close = p.find('}', at + 3);
    return close == std::string_view::npos ? close : close + 1;
  }
  // One-letter and two-digit forms, as in "\pL" and "\x41". The result may lie past the end of a
  // cut-off pattern, which simply ends the callers' loops.
  if (c == 'p' || c == 'P') return at + 3;
  if (c == 'x') return at + 4;
  return at + 2;
}

}  // namespace

// Walks the pattern once, growing `run` while characters are certain and adjacent, and closing it
// at anything else. For "warning:\s*constant `([^`]+)` is never used" the runs are "warning:",
// "constant `" and "` is never used"; the last wins with 15 characters. Among equally long runs
// the first is kept.
std::optional<std::string> required_literal(std::string_view p) {
  std::string best;
  std::string run;
  auto close_run = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  constexpr auto npos = std::string_view::npos;
  std::size_t i = 0;
  bool last_was_literal = false;  // the token before a repeat was a plain character of `run`
  while (i < p.size()) {
    const char c = p[i];
    // With a choice at the top level no single run is needed by both sides. A bar inside a group
    // does not get here, since groups are skipped whole.
    if (c == '|') return std::nullopt;
    if (c == '*' || c == '+' || c == '?' || (c == '{' && counted_repeat_end(p, i) != npos)) {
      // A repeat of the token before: that character is no longer certain.
      if (last_was_literal && !run.empty()) run.pop_back();
      // "colou?r" leaves "colo" and "r". A "+" is handled the same way, so "abc+" gives just "ab":
      // shorter than possible, but still in every match.
      close_run();
      i = c == '{' ? counted_repeat_end(p, i) : i + 1;
      if (i < p.size() && (p[i] == '?' || p[i] == '+')) ++i;  // lazy or possessive form
      last_was_literal = false;
      continue;
    }
    last_was_literal = false;
    if (c == '(') {
      if (i + 1 < p.size() && p[i + 1] == '?') {
        // Plain and named groups can be stepped over. Others, such as "(?i)", may change how later
        // characters match, so no literal is claimed.
        const char k = i + 2 < p.size() ? p[i + 2] : '\0';
        if (k != ':' && k != 'P' && k != '<') return std::nullopt;  // inline flags
      }
      // Skip the group, nested groups and classes included.
      int depth = 0;
      // Starts on the opening bracket itself, which brings the depth to 1. Escapes and classes are
      // jumped whole, because a bracket inside them does not open or close a group.
      while (i < p.size()) {
        if (p[i] == '\\') {
          i = escape_end(p, i);
          if (i == npos) return std::nullopt;
          continue;
        }
        if (p[i] == '[') {
          i = class_end(p, i);
          if (i == npos) return std::nullopt;
          continue;
        }
        if (p[i] == '(') {
          if (i + 1 < p.size() && p[i + 1] == '?') {
            const char k = i + 2 < p.size() ? p[i + 2] : '\0';
            if (k != ':' && k != 'P' && k != '<') return std::nullopt;
          }
          ++depth;
        } else if (p[i] == ')' && --depth == 0) {
          ++i;
          break;
        }
        ++i;
      }
      if (depth != 0) return std::nullopt;
      // The group's text is not counted, as it may vary or be optional, and what stands before and
      // after it need not be adjacent in a match.
      close_run();
      continue;
    }
    if (c == '[') {
      i = class_end(p, i);
      if (i == npos) return std::nullopt;
      close_run();
      continue;
    }
    if (c == '\\') {
      // Turns "warning\[dead_code\]:" into the run "warning[dead_code]:". Escapes with a letter or
      // digit, such as "\s", are not literal and fall through.
      if (i + 1 < p.size() && !is_ascii_alnum(p[i + 1]) && static_cast<unsigned char>(p[i + 1]) < 0x80) {
        run += p[i + 1];  // an escaped sign stands for itself
        last_was_literal = true;
        i += 2;
        continue;
      }
      // "\Q" opens a quoted stretch in which signs lose their meaning, and this walk does not
      // track that.
      if (i + 1 < p.size() && p[i + 1] == 'Q') return std::nullopt;
      i = escape_end(p, i);
      if (i == npos) return std::nullopt;
      close_run();
      continue;
    }
    if (c == '.' || c == '^' || c == '$' || c == ')' || c == '{' || c == '}' ||
        static_cast<unsigned char>(c) >= 0x80) {
      // Non-ASCII characters end the run too, and all their bytes are skipped together, so a
      // needle holds ASCII only and a repeat after such a character removes nothing from it.
      close_run();
      ++i;
      while (i < p.size() && (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80) ++i;  // the rest of the character
      continue;
    }
    run += c;
    last_was_literal = true;
    ++i;
  }
  close_run();
  if (best.empty()) return std::nullopt;
  return best;
}

namespace {

// How common a byte is in tool output, roughly: signs least, then capitals and digits,
// then small letters; blanks most. Letters do not count in a needle without case.
int commonness(char c, bool folded) {
  if (c == ' ') return 4;
  if (c >= 'a' && c <= 'z') return folded ? 5 : 3;
  // Digits sort before 'A', so in a needle without case a capital scores 5 while a digit keeps 2.
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return folded && c >= 'A' ? 5 : 2;
  if (c == '`' || c == '[' || c == ']' || c == '{' || c == '}' || c == '|' || c == '#') return 0;
  return 1;
}

// Picks the first of the rarest bytes: "` is never used" gets the backtick. Folded letters score 5
// and can't be chosen, since the line may hold them in the other case; the probe is thus valid
// against the line as it stands, before lowering.
Needle with_probe(Needle needle) {
  int best = 4;  // a blank or a letter saves nothing over the search itself
  for (char c : needle.text) {
    if (commonness(c, needle.folded) < best) {
      best = commonness(c, needle.folded);
      needle.probe = c;
    }
  }
  return needle;
}

}  // namespace

Needle needle_of(std::string_view pattern) {
  constexpr std::string_view kFold = "(?i)";
  if (!pattern.starts_with(kFold)) {
    auto literal = required_literal(pattern);
    return literal ? with_probe(Needle{std::move(*literal), false}) : Needle{};
  }
  // The prefix is cut off first because required_literal gives up on inline flags.
  auto literal = required_literal(pattern.substr(kFold.size()));
  if (!literal) return {};
  // Without regard to case, "k" also matches the Kelvin sign and "s" the long s: the
  // needle is the longest piece between such letters, in lower case.
  std::string best;
  std::string piece;
  // The added "k" closes the last piece, so that it is compared as well. "(?i)task failed" splits
  // into "ta", an empty piece and " failed", and " failed" becomes the needle.
  for (char c : *literal + 'k') {
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == 'k' || lower == 's') {
      if (piece.size() > best.size()) best = piece;
      piece.clear();
    } else {
      piece += lower;
    }
  }
  return best.empty() ? Needle{} : with_probe(Needle{std::move(best), true});
}

// Keeps the order of the patterns, on which "first match" in rules A and B and the index of rule B
// depend.
PatternList compile_all(ListView<std::string_view> patterns) {
  std::vector<regex::Regex> list;
  list.reserve(patterns.size());
  std::string any;
  std::vector<Needle> needles;
  bool every_pattern_has_one = true;
  for (auto p : patterns) {
    list.push_back(regex::Regex::must(p));
    if (!any.empty()) any += '|';
    any += "(?:" + std::string(p) + ")";  // inline flags stay inside their group
    auto needle = needle_of(p);
    if (needle.text.empty()) every_pattern_has_one = false;
    else if (std::find(needles.begin(), needles.end(), needle) == needles.end()) needles.push_back(std::move(needle));
  }
  // A pattern without a needle could match a line that holds none of the others, so the whole test
  // is switched off; may_match then lets every line through.
  if (!every_pattern_has_one) needles.clear();
  return PatternList{std::move(list), regex::Regex::must(any), std::move(needles)};
}

namespace {

// Points into the innermost live LineScope of this thread and owns nothing; null outside any
// scope.
thread_local LineBytes* line_in_hand = nullptr;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered_text(std::string_view line) {
  std::string out(line);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

}  // namespace

// Keeps a view of `line`, whose characters must outlive the scope. The earlier pointer is saved so
// that scopes can nest, provided they end in reverse order.
LineScope::LineScope(std::string_view line) : previous_(line_in_hand) {
  bytes_.line = line;
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    // One bit per byte value, 64 to a word: the backtick, 96, sets bit 32 of word 1.
    bytes_.present[b >> 6] |= std::uint64_t{1} << (b & 63);
  }
  line_in_hand = &bytes_;
}

LineScope::~LineScope() { line_in_hand = previous_; }

bool may_match(const PatternList& patterns, std::string_view line) {
  if (patterns.needles.empty()) return true;
  // The same characters at the same place: the line the dispatcher has in hand.
  LineBytes* known = line_in_hand && line_in_hand->line.data() == line.data() &&
                             line_in_hand->line.size() == line.size()
                         ? line_in_hand
                         : nullptr;
  // Lowering is done at most once per call here, and for the line in hand once per scope, shared
  // by all the pattern lists tried on it.
  std::optional<std::string> own_lowered;
  for (const auto& needle : patterns.needles) {
    // A missing probe rules out this needle only; the next one may still be there.
    if (needle.probe && (known ? !known->holds(needle.probe) : line.find(needle.probe) == std::string_view::npos))
      continue;
    if (!needle.folded) {
      if (line.find(needle.text) != std::string_view::npos) return true;
      continue;
    }
    auto& lowered = known ? known->lowered : own_lowered;
    if (!lowered) lowered = lowered_text(line);
    if (std::string_view(*lowered).find(needle.text) != std::string_view::npos) return true;
  }
  return false;
}

bool any_matches(const PatternList& patterns, std::string_view line) {
  return may_match(patterns, line) && patterns.any.is_match(line);
}

std::optional<regex::Match> match_rule_a(const PatternList& patterns, std::string_view line) {
  if (!any_matches(patterns, line)) return std::nullopt;
  // The patterns are searched again one by one, because in the alternation the groups are numbered
  // through all of them and group 1 would belong to the first pattern only.
  for (const auto& p : patterns.list) {
    auto m = p.find(line);
    // A pattern that matches without its group 1 is passed over, and a later one may still supply
    // the name.
    if (m && m->has(1)) return m;
  }
  return std::nullopt;
}

std::optional<RuleBMatch> match_rule_b(const PatternList& patterns, std::string_view line) {
  if (!any_matches(patterns, line)) return std::nullopt;
  for (std::size_t i = 0; i < patterns.list.size(); ++i) {
    if (auto m = patterns.list[i].find(line)) return RuleBMatch{i, std::move(*m)};
  }
  return std::nullopt;
}

std::vector<std::string> backticked_names(std::string_view captured) {
  static const auto pattern = regex::Regex::must("`([^`]+)`");
  std::vector<std::string> out;
  for (const auto& m : pattern.find_all(captured)) {
    std::string_view whole = m.str();
    // Cuts off the two backticks. The pattern asks for at least one character between them, so the
    // match has three bytes or more.
    out.emplace_back(whole.substr(1, whole.size() - 2));
  }
  return out;
}

std::optional<std::string> find_source_line(std::string_view text, std::optional<std::uint32_t> n,
                                            const std::vector<std::string_view>& keywords) {
  if (text.empty() || !n) return std::nullopt;
  const TextLines lines(text);
  // First the gutter form "^\s*N\s*\|\s*(.+)$", then any line holding a bar, one of the
  // keywords and the number.
  if (auto at = gutter_line(text, *n, true)) {
    auto line = lines[*at];
    // Only what follows the first bar is kept: "12 | let x = 1;" gives "let x = 1;", and later
    // bars stay in the code.
    return trimmed(line.substr(line.find('|') + 1));
  }
  // The key names the keywords but not the number, because the predicate does not test the number;
  // that is checked afterwards on the candidates.
  std::string key = "barred|";
  for (auto k : keywords) key.append(k).append("|");
  const auto candidates = lines_where(text, key, [&](std::string_view line) {
    if (line.find('|') == std::string_view::npos) return false;
    if (keywords.empty()) return true;
    for (auto k : keywords)
      if (contains(line, k)) return true;
    return false;
  });
  const std::string number = std::to_string(*n);
  for (auto i : *candidates) {
    auto line = lines[i];
    if (contains(line, number)) return trimmed(line.substr(line.find('|') + 1));
  }
  return std::nullopt;
}

std::optional<std::string> find_numbered_line(std::string_view text, std::optional<std::uint32_t> n) {
  if (text.empty() || !n) return std::nullopt;
  // Unlike find_source_line, this keeps number and bar in the result and has no second pass.
  if (auto at = gutter_line(text, *n)) return trimmed(TextLines(text)[*at]);
  return std::nullopt;
}

std::optional<std::string> first_line_with(std::string_view text, std::string_view a, std::string_view b) {
  // The length of `a` marks where it ends: "x|y" with "z" and "x" with "y|z" would otherwise share
  // one key.
  const std::string key = "with|" + std::to_string(a.size()) + "|" + std::string(a) + "|" + std::string(b);
  auto at = first_line_where(text, key, [&](std::string_view line) {
    return contains(line, a) && (b.empty() || contains(line, b));
  });
  if (!at) return std::nullopt;
  return trimmed(TextLines(text)[*at]);
}

// Only views are stored, in the closure too, so the characters of all three arguments must outlive
// the rule, as literals do. The text is given a second time as `fixed_text` so that it can enter
// the key in collect_hint_suggestions.
HintRule fixed_hint(std::string_view first, std::string_view second, std::string_view text) {
  return HintRule{first, second, [text](std::string_view) { return std::optional<std::string>(std::string(text)); },
                  text};
}

std::vector<std::string> collect_hint_suggestions(std::string_view text, const std::vector<HintRule>& rules) {
  // A rule list is either kept for good (its place names it) or made of fixed hints only
  // (its texts name it), so place and texts together name what the rules give.
  std::string key = "hints|" + std::to_string(reinterpret_cast<std::uintptr_t>(&rules));
  for (const auto& r : rules) key.append("|").append(r.first).append("|").append(r.second).append("|").append(r.fixed_text);
  return remembered_list(text, key, [&]() {
    std::vector<std::string> out;
    if (text.empty()) return out;
    for (auto line : TextLines(text)) {
      for (const auto& rule : rules) {
        if (!contains(line, rule.first) || (!rule.second.empty() && !contains(line, rule.second))) continue;
        if (auto s = rule.make(line)) out.push_back(std::move(*s));
        // Reached even when `make` gave nothing, so specific rules must stand before general ones.
        break;
      }
    }
    sort_unique(out);
    return out;
  });
}

void sort_unique(std::vector<std::string>& list) {
  // std::unique drops only equal neighbours, hence the sort first.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

std::string number_or_unknown(const FileLocation& loc) {
  return loc.line ? std::to_string(*loc.line) : std::string("unknown");
}

void fill_location(CodeIssue& issue, const FileLocation& loc) {
  issue.file = loc.file;
  issue.line_number = loc.line;
  issue.line = loc.line;
  issue.column = loc.column;
  issue.full_path = loc.full_path;
  // Without a full path the directory keeps its default value.
  if (loc.full_path) issue.directory = directory_of(*loc.full_path);
  issue.file_extension = file_extension_of(loc.file);
  issue.location = format_location(loc);
}

void fill_found_location(CodeIssue& issue, const FileLocation& loc) {
  // When there is no file, a known line or column is left out as well.
  if (loc.file) fill_location(issue, loc);
  else issue.file = std::string("unknown");
}

// `kind` fills both type and category, `lint` both code and rule. Message, suggestions, code and
// metadata are left for the caller to set.
CodeIssue full_location_issue(std::string_view kind, std::string_view lint, const FileLocation& loc) {
  CodeIssue issue;
  issue.id = new_issue_id();
  issue.issue_type = std::string(kind);
  issue.category = std::string(kind);
  issue.code = std::string(lint);
  issue.rule = std::string(lint);
  issue.severity = CodeIssueSeverity::Warning;
  fill_location(issue, loc);
  issue.raw_line = number_or_unknown(loc);
  return issue;
}

// Issue ids must be unique, not secret: the per-thread generator spares a system call per issue.
std::string new_issue_id() { return uuid::new_v4_fast().to_string(); }

}  // namespace halvo::code_quality
