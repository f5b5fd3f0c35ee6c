/*
 * Parses versions and npm ranges, and tells whether a newest version falls outside what is
 * declared and how big the step is. A range is a list of sets: one matching set is enough, but
 * within a set all comparators must hold. Shorthand such as "^1.2" is first read as a partial
 * version and then desugared into plain comparators, so matching needs nothing but compare. Text
 * that cannot be read gives an empty optional, which the closing methods turn into "not outdated",
 * no update type or, for something that looks like a range, an error.
 */
#include "domains/admin/dependencies_update/services/versions.h"

#include <algorithm>
#include <charconv>

#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::dependencies_update {

namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Refuses a leading zero ("01") but takes "0" itself. A number too large for 64 bits is refused as
// well, because from_chars reports it as out of range.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return n;
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Splits "beta.2" into its parts, refusing empty ones. `numeric_rule` is on for pre-release parts,
// where "01" is not allowed, and off for build parts, where it is.
std::optional<std::vector<std::string>> identifiers(std::string_view s, bool numeric_rule) {
  std::vector<std::string> out;
  for (auto& part : text::split(s, ".")) {
    if (!identifier_chars(part)) return std::nullopt;
    if (numeric_rule && is_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
    out.push_back(part);
  }
  return out;
}

// Digits are compared by length and then as text, which cannot overflow: "9" is below "10" because
// it is shorter. For pre-release parts this is number order, as they carry no leading zeros.
int compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool na = is_digits(a[i]), nb = is_digits(b[i]);
    if (na && nb) {
      if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    } else if (na != nb) {
      // A numeric part ranks below one with letters, so 1.0.0-1 comes before 1.0.0-alpha.
      return na ? -1 : 1;
    } else if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  if (a.size() == b.size()) return 0;
  // When all shared parts are equal the shorter list is lower: "alpha" comes before "alpha.1".
  return a.size() < b.size() ? -1 : 1;
}

// A version whose minor and patch may be missing or wildcards ("1", "1.2.x", "*").
struct Partial {
  // An empty slot stands for a missing part or a wildcard. parse_partial sees to it that no slot
  // is set after an empty one, so a present patch means that major and minor are present too.
  std::optional<std::uint64_t> major, minor, patch;
  std::vector<std::string> pre;
  Version at(std::uint64_t ma, std::uint64_t mi, std::uint64_t pa, std::vector<std::string> pre = {}) const {
    return Version{ma, mi, pa, std::move(pre), {}};
  }
};

bool wildcard(std::string_view s) { return s == "*" || s == "x" || s == "X"; }

std::optional<Partial> parse_partial(std::string_view s) {
  if (!s.empty() && (s[0] == 'v' || s[0] == '=')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::string_view core = s, pre;
  // The build part is cut off before the hyphen is looked for, since it may contain one:
  // "1.2.3+a-b" has no pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) core = core.substr(0, plus);
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
  }
  auto parts = text::split(core, ".");
  if (parts.empty() || parts.size() > 3) return std::nullopt;
  Partial p;
  std::optional<std::uint64_t>* slots[] = {&p.major, &p.minor, &p.patch};
  bool wild = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (wildcard(parts[i])) {
      wild = true;
      continue;
    }
    if (wild) return std::nullopt;  // "1.x.3"
    auto n = number(parts[i]);
    if (!n) return std::nullopt;
    *slots[i] = *n;
  }
  if (!pre.empty()) {
    // A pre-release needs all three numbers before it, so "1.2-beta" is refused.
    if (!p.patch) return std::nullopt;
    auto ids = identifiers(pre, true);
    if (!ids) return std::nullopt;
    p.pre = std::move(*ids);
  }
  return p;
}

using Op = NpmRange::Op;
using Comparator = NpmRange::Comparator;
using Set = std::vector<Comparator>;

// The first version past what the partial names: 1 -> 2.0.0-0, 1.2 -> 1.3.0-0.
Version past(const Partial& p) {
  // The major must be present. The "0" pre-release is the lowest there is, so a `<` bound of
  // 2.0.0-0 also shuts out 2.0.0-alpha.
  if (!p.minor) return p.at(*p.major + 1, 0, 0, {"0"});
  return p.at(*p.major, *p.minor + 1, 0, {"0"});
}

Version floor_of(const Partial& p) { return p.at(p.major.value_or(0), p.minor.value_or(0), p.patch.value_or(0), p.pre); }

// Appends the comparators for one operator and partial to `out`; false means the operator is not
// known.
bool desugar(std::string_view op, const Partial& p, Set& out) {
  if (!p.major) {  // "*", ">=*": anything; "<*", ">*": nothing
    // No version is below 0.0.0-0, so this comparator can never hold. For the other operators
    // nothing is added, and a set without comparators accepts whatever it is given.
    if (op == "<" || op == ">") out.push_back({Op::lt, Version{0, 0, 0, {"0"}, {}}});
    return true;
  }
  const bool full = p.patch.has_value();
  if (op.empty() || op == "=") {
    if (full) out.push_back({Op::eq, floor_of(p)});
    else {
      // "1.2" becomes >=1.2.0 and <1.3.0-0.
      out.push_back({Op::ge, floor_of(p)});
      out.push_back({Op::lt, past(p)});
    }
  } else if (op == "~" || op == "~>") {
    out.push_back({Op::ge, floor_of(p)});
    // "~1.2.3" stops below 1.3.0-0, and "~1" below 2.0.0-0.
    out.push_back({Op::lt, p.minor ? p.at(*p.major, *p.minor + 1, 0, {"0"}) : p.at(*p.major + 1, 0, 0, {"0"})});
  } else if (op == "^") {
    out.push_back({Op::ge, floor_of(p)});
    Version upper;
    // The first non-zero number may not change: "^1.2.3" ends below 2.0.0-0, "^0.2.3" below
    // 0.3.0-0 and "^0.0.3" below 0.0.4-0. With parts missing, "^0.0" ends below 0.1.0-0 and "^0"
    // below 1.0.0-0.
    if (*p.major > 0 || !p.minor) upper = p.at(*p.major + 1, 0, 0, {"0"});
    else if (*p.minor > 0 || !p.patch) upper = p.at(0, *p.minor + 1, 0, {"0"});
    else upper = p.at(0, 0, *p.patch + 1, {"0"});
    out.push_back({Op::lt, upper});
  } else if (op == ">") {
    out.push_back(full ? Comparator{Op::gt, floor_of(p)} : Comparator{Op::ge, past(p)});
    // ">1.2" thus means >=1.3.0; with the "0" left in place, pre-releases of 1.3.0 would pass this
    // bound.
    if (!full) out.back().version.pre.clear();
  } else if (op == ">=") {
    out.push_back({Op::ge, floor_of(p)});
  } else if (op == "<") {
    out.push_back({Op::lt, full ? floor_of(p) : p.at(*p.major, p.minor.value_or(0), 0, {"0"})});
  } else if (op == "<=") {
    out.push_back(full ? Comparator{Op::le, floor_of(p)} : Comparator{Op::lt, past(p)});
  } else {
    return false;
  }
  return true;
}

// Two-character operators must be tried first. Otherwise ">=1.2.3" would be read as ">" and
// "=1.2.3", and as parse_partial drops a leading "=", the meaning would change without an error.
// The operator is removed from `token` in place.
std::string_view operator_of(std::string_view& token) {
  for (std::string_view op : {">=", "<=", "~>", ">", "<", "=", "~", "^"})
    if (token.starts_with(op)) {
      token.remove_prefix(op.size());
      return op;
    }
  return {};
}

std::optional<Set> parse_set(std::string_view text) {
  Set set;
  auto words = text::split_whitespace(text);
  if (words.size() == 3 && words[1] == "-") {  // hyphen range
    auto lo = parse_partial(words[0]);
    auto hi = parse_partial(words[2]);
    if (!lo || !hi) return std::nullopt;
    // A wildcard end adds no bound. A partial upper end covers all it names: "1.2 - 2.3" becomes
    // >=1.2.0 and <2.4.0-0, while "1.2 - 2.3.4" ends with <=2.3.4.
    if (lo->major) set.push_back({Op::ge, floor_of(*lo)});
    if (hi->major) {
      if (hi->patch) set.push_back({Op::le, floor_of(*hi)});
      else set.push_back({Op::lt, past(*hi)});
    }
    return set;
  }
  // An operator may stand apart from its version (">= 1.2.3").
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view token = words[i];
    std::string joined;
    auto op = operator_of(token);
    if (token.empty() && !op.empty()) {
      // The next word is used up as the version here; an operator with nothing after it makes the
      // whole set invalid.
      if (++i == words.size()) return std::nullopt;
      joined = words[i];
      token = joined;
    }
    auto p = parse_partial(token);
    if (!p || !desugar(op, *p, set)) return std::nullopt;
  }
  return set;
}

bool holds(const Comparator& c, const Version& v) {
  const int r = compare(v, c.version);
  switch (c.op) {
    case Op::lt: return r < 0;
    case Op::le: return r <= 0;
    case Op::gt: return r > 0;
    case Op::ge: return r >= 0;
    case Op::eq: return r == 0;
  }
  return false;
}

}  // namespace

// Strict form: exactly three numbers, with no leading "v" and no wildcards. Looser text goes
// through parse_partial.
std::optional<Version> parse_version(std::string_view s) {
  Version v;
  std::string_view core = s;
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    auto b = identifiers(core.substr(plus + 1), false);
    if (!b) return std::nullopt;
    v.build = std::move(*b);
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    auto p = identifiers(core.substr(dash + 1), true);
    if (!p) return std::nullopt;
    v.pre = std::move(*p);
    core = core.substr(0, dash);
  }
  auto parts = text::split(core, ".");
  if (parts.size() != 3) return std::nullopt;
  auto ma = number(parts[0]), mi = number(parts[1]), pa = number(parts[2]);
  if (!ma || !mi || !pa) return std::nullopt;
  v.major = *ma;
  v.minor = *mi;
  v.patch = *pa;
  return v;
}

int compare(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release ranks above its own pre-releases: 1.0.0-rc is below 1.0.0.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  if (int r = compare_identifiers(a.pre, b.pre)) return r;
  // Build parts decide only when all else is equal, and a version without them is the lower one.
  if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
  return compare_identifiers(a.build, b.build);
}

std::optional<NpmRange> NpmRange::parse(std::string_view text) {
  NpmRange r;
  for (auto& alternative : text::split(text, "||")) {
    auto trimmed = text::trim(alternative);
    if (trimmed.empty()) {
      // An empty alternative becomes a set without comparators, which matches any release.
      r.sets_.push_back({});
      continue;
    }
    auto set = parse_set(trimmed);
    // One unreadable alternative refuses the whole range, even if the others are fine.
    if (!set) return std::nullopt;
    r.sets_.push_back(std::move(*set));
  }
  return r;
}

bool NpmRange::satisfied_by(const Version& v) const {
  for (const auto& set : sets_) {
    if (!std::all_of(set.begin(), set.end(), [&](const Comparator& c) { return holds(c, v); })) continue;
    if (v.pre.empty()) return true;
    // A pre-release needs more than lying within the bounds: a comparator of the same set must
    // name a pre-release of the same three numbers. "^1.2.3-beta.1" accepts 1.2.3-beta.2 but not
    // 1.3.0-alpha. A lone "0" does not count, as desugar puts it on its own bounds.
    for (const auto& c : set) {
      const auto& w = c.version;
      if (!w.pre.empty() && !(w.pre.size() == 1 && w.pre[0] == "0") && w.major == v.major && w.minor == v.minor &&
          w.patch == v.patch)
        return true;
    }
  }
  return false;
}

// Looks only at the text and parses nothing, so "^abc" counts as a range while "1.x" does not.
bool is_version_range(std::string_view d) {
  if (d.empty()) return false;
  return d[0] == '^' || d[0] == '~' || d[0] == '>' || d[0] == '<' || d.find(" - ") != std::string_view::npos ||
         d.find(" || ") != std::string_view::npos;
}

bool is_version_outdated(std::string_view declared, std::string_view latest) {
  if (declared == "unknown" || latest == "unknown") return false;
  auto newest = parse_version(latest);
  if (!newest) return false;
  // An exact version must be handled before ranges. As a range, 2.0.0 would accept only itself,
  // and an older newest version such as 1.9.0 would make it look outdated.
  if (auto exact = parse_version(declared)) return compare(*exact, *newest) < 0;
  auto range = NpmRange::parse(declared);
  // "^1.2.0" is not outdated by 1.9.0, which it already allows, but is by 2.0.0.
  return range && !range->satisfied_by(*newest);
}

Result<UpdateType> parse_version_range(std::string_view declared, std::string_view latest) {
  if (declared == "unknown" || latest == "unknown") return UpdateType::None;
  auto newest = parse_version(latest);
  if (!newest) return UpdateType::None;
  auto base = parse_version(declared);
  if (!base) {
    if (!NpmRange::parse(declared)) {
      // Text that looks like a range but cannot be read is an error; other unreadable text, such
      // as a tag name, simply has no update type.
      if (is_version_range(declared)) return fail("Invalid version range: " + text::quoted_start(declared));
      return UpdateType::None;
    }
    // The lower bound the range starts from: its first version, operators removed.
    std::string_view lower = declared;
    // ">=1.2.0 <2.0.0" is cut to ">=1.2.0" here, and the next loop leaves "1.2.0".
    for (std::string_view cut : {" - ", " || ", " "})
      if (auto at = lower.find(cut); at != std::string_view::npos) lower = lower.substr(0, at);
    for (std::string_view prefix : {"^", "~", ">=", ">", "<=", "<", "="})
      while (lower.starts_with(prefix)) lower.remove_prefix(prefix.size());
    base = parse_version(lower);
    if (!base) return UpdateType::None;
  }
  // The first lower number decides: "^1.2.3" against 1.4.0 has equal majors and then 2 below 4, so
  // it is Minor.
  if (base->major < newest->major) return UpdateType::Major;
  if (base->minor < newest->minor) return UpdateType::Minor;
  if (base->patch < newest->patch) return UpdateType::Patch;
  return UpdateType::None;
}

}  // namespace halvo::dependencies_update
