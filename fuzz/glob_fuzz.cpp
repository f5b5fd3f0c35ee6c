// Glob patterns: the input's first line is a pattern, the others are paths.
// Compiling never crashes; a pattern that compiles is matched against the
// paths and a few fixed ones, alone and in a set with the other lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/glob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace glob = halvo::glob;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> paths(lines.begin() + 1, lines.end());
  for (const char* p : {"", "a", "src/ui/button.tsx", "a/b/c/d.rs", "docs\\README.md", ".env", "a/.hidden/x"})
    paths.emplace_back(p);

  (void)glob::to_regex(lines[0]);
  auto g = glob::Glob::compile(lines[0]);
  if (g)
    for (const auto& p : paths) (void)g->is_match(p);
  auto set = glob::GlobSet::build(lines);
  if (set) {
    // Each pattern compiled once, not once per path: a long input is many of both.
    std::vector<glob::Glob> each;
    for (const auto& l : lines)
      if (auto compiled = glob::Glob::compile(l)) each.push_back(std::move(*compiled));
    for (const auto& p : paths) {
      bool any = set->is_match(p);
      // The set matches a path exactly when one of its patterns does.
      bool one = false;
      for (const auto& g : each) one = one || g.is_match(p);
      if (any != one) std::abort();
    }
  }
  for (const auto& p : paths) (void)glob::normalize_path(p);
  return 0;
}
