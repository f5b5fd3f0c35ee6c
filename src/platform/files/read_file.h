#pragma once
// Reading a whole file into memory. A failure carries the errno of the call
// that failed (ENOENT for a missing file, EISDIR for a folder, ...), so that
// callers word their own error texts.
#include <expected>
#include <filesystem>
#include <string>

namespace halvo::files {

std::expected<std::string, int> read_file_bytes(const std::filesystem::path& path);

// The operating system's text for an errno value ("No such file or directory").
std::string os_error_text(int error);

}  // namespace halvo::files
