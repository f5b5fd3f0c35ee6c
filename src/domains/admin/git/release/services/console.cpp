/*
 * Joins text and line break in one buffer so a single write carries both, then flushes.
 */
#include "domains/admin/git/release/services/console.h"

#include <cstdio>
#include <string>

namespace halvo::release {

void console_line(std::string_view line) {
  std::string whole(line);
  whole += '\n';
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
}

}  // namespace halvo::release
