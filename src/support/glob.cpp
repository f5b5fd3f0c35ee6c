/*
 * Translates glob patterns into regular expressions and matches whole paths with them. Translator
 * walks the pattern once with a shared position, and recurses from sequence into itself for the
 * alternatives of a brace group. Glob compiles one translated pattern, while GlobSet joins many
 * into a single alternation and keeps a faster literal matcher beside it when the patterns allow
 * one. Both turn backslashes in a path into `/` before matching, as the translator does for the
 * pattern.
 */
#include "support/glob.h"

#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::glob {
namespace {

// Without this option `.` would stop at a newline, and `*` or `?` could not match a path that
// contains one.
regex::Options options() {
  regex::Options o;
  o.dot_matches_newline = true;
  return o;
}

std::string literal(char c) { return regex::escape(std::string_view(&c, 1)); }

class Translator {
 public:
  explicit Translator(std::string_view p) : p_(p) {}

  Result<std::string> run() {
    auto out = sequence(false);
    if (!out) return out;
    if (i_ < p_.size()) return error("unopened alternate group; missing '{'");
    return out;
  }

 private:
  std::string_view p_;
  std::size_t i_ = 0;

  Result<std::string> error(std::string_view reason) const {
    return fail("error parsing glob '" + text::quoted_start(p_) + "': " + std::string(reason));
  }

  // Past the end this gives '\0', so the look-ahead in the scanning code can ask for k + 1 or k +
  // 2 without a bounds check of its own.
  char at(std::size_t k) const { return k < p_.size() ? (p_[k] == '\\' ? '/' : p_[k]) : '\0'; }

  // Up to the end, or (inside braces) up to the `,` or `}` that closes this alternative.
  Result<std::string> sequence(bool in_braces) {
    std::string out;
    while (i_ < p_.size()) {
      char c = at(i_);
      if (in_braces && (c == ',' || c == '}')) return out;
      // Only an open group gives `}` a meaning; elsewhere it is an ordinary character, as `,` is
      // in the last branch.
      if (!in_braces && c == '}') {
        out += literal(c);
        ++i_;
        continue;
      }
      if (c == '*') {
        std::size_t start = i_;
        while (at(i_) == '*') ++i_;
        bool segment_start = start == 0 || at(start - 1) == '/';
        bool segment_end = i_ == p_.size() || at(i_) == '/';
        if (i_ - start >= 2 && segment_start && segment_end && i_ < p_.size()) {
          ++i_;  // `**/`: zero or more folders
          out += "(?:.*/)?";
        } else {
          out += ".*";
        }
      } else if (c == '?') {
        out += ".";
        ++i_;
      } else if (c == '[') {
        auto cls = klass();
        if (!cls) return cls;
        out += *cls;
      } else if (c == '{') {
        ++i_;
        std::string alt = "(?:";
        // Each round reads one alternative, which stops in front of its `,` or `}`; the separator
        // is consumed below. `{a,b}` becomes `(?:a|b)`, and an empty alternative, as in `{a,}`,
        // matches the empty string.
        for (bool first = true;; first = false) {
          auto part = sequence(true);
          if (!part) return part;
          if (!first) alt += "|";
          alt += *part;
          if (i_ >= p_.size()) return error("unclosed alternate group; missing '}'");
          char d = at(i_++);
          if (d == '}') break;
        }
        out += alt + ")";
      } else {
        out += literal(c);
        ++i_;
      }
    }
    return out;
  }

  Result<std::string> klass() {
    std::size_t k = i_ + 1;
    std::string out = "[";
    if (at(k) == '!' || at(k) == '^') {
      out += "^";
      ++k;
    }
    bool first = true;
    // A `]` in first place is a member, not the end: `[]a]` holds `]` and `a`.
    while (k < p_.size() && (first || at(k) != ']')) {
      char lo = at(k);
      // A `-` forms a range only if a character other than `]` follows it, so `[a-]` holds `a` and
      // a literal `-`.
      if (at(k + 1) == '-' && k + 2 < p_.size() && at(k + 2) != ']') {
        char hi = at(k + 2);
        // Compared as unsigned bytes, because plain char may be signed and would then put bytes
        // from 0x80 up below ASCII.
        if (static_cast<unsigned char>(hi) < static_cast<unsigned char>(lo))
          return error(std::string("invalid range; '") + hi + "' < '" + lo + "'");
        out += literal(lo) + "-" + literal(hi);
        k += 3;
      } else {
        out += lo == '-' ? std::string("\\-") : literal(lo);
        ++k;
      }
      first = false;
    }
    if (k >= p_.size()) return error("unclosed character class; missing ']'");
    i_ = k + 1;
    return out + "]";
  }
};

}  // namespace

Result<std::string> to_regex(std::string_view pattern) { return Translator(pattern).run(); }

std::string normalize_path(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

const regex::Regex& detail::no_expression() {
  static const regex::Regex none = regex::Regex::must("");
  return none;
}

Result<Glob> Glob::compile(std::string_view pattern) {
  HALVO_ASSIGN_OR_RETURN(auto translated, to_regex(pattern));
  auto re = regex::Regex::compile(translated, options());
  if (!re) return fail(re.error().context("error parsing glob '" + text::quoted_start(pattern) + "': "));
  Glob g;
  g.pattern_ = std::string(pattern);
  g.re_ = std::move(*re);
  return g;
}

// The translated pattern has no anchors; the full match is what ties it to the whole path. Only a
// path with a backslash is copied.
bool Glob::is_match(std::string_view path) const {
  if (path.find('\\') != std::string_view::npos) return re_.is_full_match(normalize_path(path));
  return re_.is_full_match(path);
}

Result<GlobSet> GlobSet::build(const std::vector<std::string>& patterns) {
  GlobSet set;
  // With no patterns `empty_` stays true, and is_match then refuses every path without consulting
  // the placeholder expression.
  if (patterns.empty()) return set;
  std::string all;
  for (const auto& p : patterns) {
    HALVO_ASSIGN_OR_RETURN(auto text, to_regex(p));
    if (!all.empty()) all += "|";
    all += "(?:" + text + ")";
  }
  auto re = regex::Regex::compile(all, options());
  if (!re) return fail(re.error().context("error building glob set: "));
  set.empty_ = false;
  set.re_ = std::move(*re);
  // The expression is compiled even when this succeeds, because paths that are not ASCII still go
  // through it.
  set.literal_ = LiteralGlobs::of(patterns);
  return set;
}

bool GlobSet::is_match(std::string_view path) const {
  if (empty_) return false;
  if (path.find('\\') != std::string_view::npos) {
    std::string normal = normalize_path(path);
    if (literal_ && text::is_ascii(normal)) return literal_->is_match(normal);
    return re_.is_full_match(normal);
  }
  if (literal_ && text::is_ascii(path)) return literal_->is_match(path);
  return re_.is_full_match(path);
}

}  // namespace halvo::glob
