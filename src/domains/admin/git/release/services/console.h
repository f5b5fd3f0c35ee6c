#pragma once
// The release tools' console lines (path checks, progress, warnings). They go
// to standard error, never to standard output: a caller of `halvo invoke`
// reads the command's JSON answer there, and nothing may come before it.
#include <string_view>

namespace halvo::release {

// Writes `line` and a line break to standard error, whole.
void console_line(std::string_view line);

}  // namespace halvo::release
