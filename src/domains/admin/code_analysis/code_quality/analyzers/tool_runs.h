#pragma once
// How the code-quality runs start a tool: through the room's runner, argv without a shell,
// in the analyzer's project folder, both streams captured (terminal escape codes removed),
// npm, npx and pnpm kept off the network, and a time limit from the room's settings
// (HALVO_CODE_QUALITY_TIMEOUT_SECS for a run, 1800 s by default;
// HALVO_CODE_QUALITY_PROBE_TIMEOUT_SECS for a "--version" probe, else the shared probe
// limit of 10 s), so a hung tool ends in an error instead of holding the command.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}
namespace halvo::env {
class Settings;
}

namespace halvo::code_quality {

std::chrono::milliseconds run_time_limit(const env::Settings& settings);
std::chrono::milliseconds probe_time_limit(const env::Settings& settings);

// The outcome of a finished child, its output decoded (invalid UTF-8 as U+FFFD). An error
// when it could not be started or ran past the limit: the system's text.
struct ToolOutput {
  int exit_code = 0;
  std::string out;
  std::string err;
};
Result<ToolOutput> run_tool(const Outside& outside, const std::vector<std::string>& argv,
                            const std::filesystem::path& cwd, std::chrono::milliseconds limit);

// Started and ended with exit code 0.
bool probe_tool(const Outside& outside, const std::vector<std::string>& argv, const std::filesystem::path& cwd);

// The process's working folder as text ("." when it cannot be read).
std::string working_folder_text();

// A failed run, in the analyses' wording an "IoError" (comment_density's
// analysis_error.h words the kinds).
Error io_error(std::string message);

}  // namespace halvo::code_quality
