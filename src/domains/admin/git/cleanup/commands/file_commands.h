#pragma once
// The file and project commands of the clean-up tool: read_file_safe,
// write_file_safe, detect_project_type, format_bytes, is_git_repository.
#include <cstdint>
#include <string>

#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::cleanup {

Result<std::string> read_file_safe_command(std::string path);
Result<std::string> write_file_safe_command(std::string path, std::string content);
Result<std::string> detect_project_type_command();
Result<std::string> format_bytes_command(std::uint64_t bytes);
// git runs through the room's runner.
Result<std::string> is_git_repository_command(const Outside& outside);

}  // namespace halvo::cleanup
