#pragma once
// Writes an export file atomically: a temporary file in the same folder, flushed to disk, then
// renamed over the target, so a reader never sees half a file and a failure leaves the old one.
// The file is the user's alone (0600): logs may hold what the user would not show.
#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace halvo::log {

Status write_export_file(const std::filesystem::path& target, std::string_view body);

}  // namespace halvo::log
