/*
 * Sorts glob patterns into a few forms once, in `of`, so that `is_match` needs only prefix,
 * suffix, substring and equality tests. One pattern of another form makes the whole list unfit,
 * since a partial set would miss matches.
 */
#include "support/glob_literal.h"

namespace halvo::glob {
namespace {

// Empty text is refused too, so `*` or `**` alone never counts as a literal form.
bool plain(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || u < 0x20 || c == '*' || c == '?' || c == '[' || c == ']' || c == '{' || c == '}' || c == '\\')
      return false;
  }
  return true;
}

}  // namespace

std::optional<LiteralGlobs> LiteralGlobs::of(const std::vector<std::string>& patterns) {
  LiteralGlobs set;
  for (const auto& pattern : patterns) {
    std::string_view p = pattern;
    Literal l{Form::exactly, {}, {}};
    if (p.starts_with("**/") && p.size() > 6 && p.ends_with("/**") && plain(p.substr(3, p.size() - 6))) {
      std::string name(p.substr(3, p.size() - 6));
      l = {Form::below_folder, name + "/", "/" + name + "/"};
    } else if (p.starts_with("**/*") && plain(p.substr(4))) {
      l = {Form::ends_with, std::string(p.substr(4)), {}};
    } else if (p.starts_with("*") && plain(p.substr(1))) {
      l = {Form::ends_with, std::string(p.substr(1)), {}};
    } else if (p.starts_with("**/") && plain(p.substr(3))) {
      l = {Form::named, "/" + std::string(p.substr(3)), std::string(p.substr(3))};
    } else if (p.size() > 3 && p.ends_with("/**") && plain(p.substr(0, p.size() - 3))) {
      l = {Form::below, std::string(p.substr(0, p.size() - 2)), {}};
    } else if (plain(p)) {
      l = {Form::exactly, std::string(p), {}};
    } else {
      return std::nullopt;
    }
    set.literals_.push_back(std::move(l));
  }
  return set;
}

bool LiteralGlobs::is_match(std::string_view path) const {
  for (const auto& l : literals_) {
    switch (l.form) {
      case Form::below:
        if (path.starts_with(l.text)) return true;
        break;
      case Form::below_folder:
        // The slashes on both sides make the name a whole folder: "/build/" is found in a/build/x
        // but not in a/rebuild/x.
        if (path.starts_with(l.text) || path.find(l.inner) != std::string_view::npos) return true;
        break;
      case Form::ends_with:
        if (path.ends_with(l.text)) return true;
        break;
      case Form::named:
        if (path == l.inner || path.ends_with(l.text)) return true;
        break;
      case Form::exactly:
        if (path == l.text) return true;
        break;
    }
  }
  return false;
}

}  // namespace halvo::glob
