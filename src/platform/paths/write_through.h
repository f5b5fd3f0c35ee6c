#pragma once
// resolve_confined (paths.h) for a file that is rewritten in place of its
// link: a final component that is a symbolic link is followed, link after
// link, to the file it leads to (which need not exist yet), and that file
// must lie inside the roots too. Returns the file to write; the link stays
// as it is.
#include <filesystem>
#include <span>
#include <string_view>

#include "support/result.h"

namespace halvo::paths {

Result<std::filesystem::path> resolve_write_through(std::string_view input,
                                                    std::span<const std::filesystem::path> allowed_roots);

}  // namespace halvo::paths
