#pragma once
// Glob patterns over paths, run as RE2 expressions (support/regex), so matching is linear.
//
// Dialect: a pattern matches the whole path, case-sensitively; `*` is any run of characters
// and `?` any one character, both crossing `/`; `**` as a whole path segment spans any number
// of folders (`a/**/b` matches a/b and a/x/y/b; `a/**` matches everything below a; `**/x`
// matches x in any folder); `{a,b}` is one of the alternatives (nesting allowed); `[abc]`,
// `[a-z]` and the negated `[!a]` / `[^a]` are classes; a backslash is no escape character and,
// in a pattern as in a path, stands for `/`.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/glob_literal.h"
#include "support/regex.h"
#include "support/result.h"

namespace halvo::glob {

namespace detail {
// The expression that stands in a glob before one is compiled into it: made once and
// shared, so making a glob compiles nothing more than its own pattern.
const regex::Regex& no_expression();
}  // namespace detail

// The RE2 expression of a pattern (without anchors), or
// "error parsing glob '{pattern}': {reason}".
Result<std::string> to_regex(std::string_view pattern);

class Glob {
 public:
  static Result<Glob> compile(std::string_view pattern);
  const std::string& pattern() const { return pattern_; }
  bool is_match(std::string_view path) const;

 private:
  std::string pattern_;
  regex::Regex re_ = detail::no_expression();
};

// Several patterns tried at once; matches when any does.
class GlobSet {
 public:
  static Result<GlobSet> build(const std::vector<std::string>& patterns);
  bool empty() const { return empty_; }
  bool is_match(std::string_view path) const;
  // Every pattern is a literal form (glob_literal.h): ASCII paths never reach
  // the expression, nor the match cache that threads matching through one set share.
  bool literal() const { return literal_.has_value(); }

 private:
  bool empty_ = true;
  regex::Regex re_ = detail::no_expression();
  // Set when every pattern is a literal form: ASCII paths are matched by it.
  std::optional<LiteralGlobs> literal_;
};

// The path as the matchers see it: backslashes as `/`.
std::string normalize_path(std::string_view path);

}  // namespace halvo::glob
