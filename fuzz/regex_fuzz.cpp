// The regex wrapper: a pattern rewritten into RE2's dialect and compiled, then
// run over a text. Input: options byte, then pattern and text split at the
// first NUL. No crash, whatever the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/regex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  halvo::regex::Options options;
  options.case_insensitive = data[0] & 1;
  options.multi_line = data[0] & 2;
  options.dot_matches_newline = data[0] & 4;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t nul = rest.find('\0');
  std::string_view pattern = rest.substr(0, nul);
  std::string_view text = nul == std::string_view::npos ? std::string_view("ab 12 \xC3\xA9\n") : rest.substr(nul + 1);

  auto re = halvo::regex::Regex::compile(pattern, options);
  if (!re) return 0;
  (void)re->group_names();
  for (const auto& m : re->find_all(text)) (void)m.expand("$1${name}$$");
  (void)re->full_match(text);
  (void)re->replace_all(text, "[$0]");
  (void)re->split(text);
  // The escaped text must match itself.
  auto literal = halvo::regex::Regex::compile(halvo::regex::escape(pattern));
  if (literal && !literal->full_match(pattern)) __builtin_trap();
  return 0;
}
