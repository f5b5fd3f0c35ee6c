#pragma once
// Reading a whole file into memory. A failure carries the errno of the call
// that failed (ENOENT for a missing file, EISDIR for a folder, ...), so that
// callers word their own error texts.
#include <expected>
#include <filesystem>
#include <string>

#include "support/result.h"

namespace halvo::files {

std::expected<std::string, int> read_file_bytes(const std::filesystem::path& path);

// The whole file as UTF-8 text. Fails with the operating system's text
// ("No such file or directory"), or "stream did not contain valid UTF-8".
Result<std::string> read_text_file(const std::filesystem::path& path);

// The operating system's text for an errno value ("No such file or directory").
std::string os_error_text(int error);

}  // namespace halvo::files
