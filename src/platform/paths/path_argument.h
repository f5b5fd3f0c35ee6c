#pragma once
// The check every path argument from the front end passes before it is used:
// an empty text is refused ("Path is empty"), and so is one holding a NUL
// ("Path contains a NUL character"), which every system call would read as a
// shorter path and so as another file. Paths that are confined go on to
// resolve_confined (paths.h), which makes this check first.
#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace halvo::paths {

Result<std::filesystem::path> path_argument(std::string_view input);

}  // namespace halvo::paths
