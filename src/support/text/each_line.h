#pragma once
// The lines of text::lines (cut at "\n", a "\r" right before it dropped, no
// line after a final break) handed one by one to a function, without building
// the list: for scanners that look at every line of many files.
#include <cstddef>
#include <string_view>

namespace halvo::text {

template <class F>
void each_line(std::string_view s, F&& fn) {
  std::size_t start = 0;
  while (start < s.size()) {
    const std::size_t nl = s.find('\n', start);
    if (nl == std::string_view::npos) {
      fn(s.substr(start));
      return;
    }
    std::string_view line = s.substr(start, nl - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    fn(line);
    start = nl + 1;
  }
}

}  // namespace halvo::text
