/*
 * Judges a name by its text alone, without running git. Tests on the whole name come first, then a
 * scan for refused bytes, then a walk over the slash-separated parts, and the first broken rule
 * refuses. The two check functions turn a refusal into an error that quotes the start of the name.
 */
#include "domains/admin/git/shared/ref_names.h"

#include <fmt/format.h>

#include "support/text/quoted_start.h"

namespace halvo::git {

bool is_valid_ref_name(std::string_view name) {
  if (name.empty() || name.front() == '-') return false;
  if (name == "@") return false;
  if (name.front() == '/' || name.back() == '/' || name.back() == '.') return false;
  if (name.find("..") != std::string_view::npos || name.find("@{") != std::string_view::npos ||
      name.find("//") != std::string_view::npos)
    return false;
  // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and fall under the 0x20
  // test.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case ' ': case '~': case '^': case ':': case '?': case '*': case '[': case '\\':
        return false;
      default:
        break;
    }
  }
  // Each slash-separated component: not starting with "." and not ending in ".lock".
  std::size_t start = 0;
  // For "a/b" the parts start at 0 and 2; start then becomes 4, past the size of 3, and the walk
  // ends.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view part = name.substr(start, slash - start);
    if (part.empty() || part.front() == '.') return false;
    if (part.size() >= 5 && part.substr(part.size() - 5) == ".lock") return false;
    start = slash + 1;
  }
  return true;
}

Status check_ref_name(std::string_view name, std::string_view what) {
  if (is_valid_ref_name(name)) return {};
  return fail(fmt::format("Invalid {} name: {}", what, text::quoted_start(name)));
}

Status check_tag_name(std::string_view name) {
  // "refs/heads/x" passes the general rules, so the prefix needs its own test here.
  if (name.starts_with("refs/")) return fail(fmt::format("Invalid tag name: {}", text::quoted_start(name)));
  return check_ref_name(name, "tag");
}

}  // namespace halvo::git
