#pragma once
// Glob patterns whose matches string comparisons decide, without a regular
// expression: a literal L in the forms `L/**` (below L), `**/L/**` (below a
// folder L anywhere), `*L` and `**/*L` (ending in L), `**/L` (L or ending in
// /L) and `L` itself. The lists of excluded and included folders and file
// kinds are mostly of these forms; matching ten thousand paths against them
// costs far less than running the expression.
//
// L is ASCII without any of the pattern's special characters (`*?[]{}`) and
// without a backslash; any other pattern is none of these forms.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvo::glob {

class LiteralGlobs {
 public:
  // The patterns as literal forms; none when any of them is of another form.
  static std::optional<LiteralGlobs> of(const std::vector<std::string>& patterns);
  // Whether any pattern matches the whole path (its backslashes already `/`).
  bool is_match(std::string_view path) const;

 private:
  enum class Form { below, below_folder, ends_with, named, exactly };
  struct Literal {
    Form form;
    std::string text;  // below: "L/"; below_folder: "L/" and "/L/"; named: "/L"
    std::string inner;
  };
  std::vector<Literal> literals_;
};

}  // namespace halvo::glob
