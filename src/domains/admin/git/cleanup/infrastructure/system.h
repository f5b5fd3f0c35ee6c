#pragma once
// The probe of the machine the clean-up tool runs on: operating system,
// architecture, the system's version line, the versions of git, Node.js,
// Python and the Rust compiler, the current directory and its parent.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::cleanup {

struct SystemInfo {
  std::string os;
  std::string arch;
  std::string version;
  std::optional<std::string> git_version;
  std::optional<std::string> node_version;
  std::optional<std::string> python_version;
  std::optional<std::string> rust_version;
  std::string current_dir;
  std::string project_root;
};

// The operating system and architecture the program was built for, which is
// the one it runs on ("linux", "x86_64").
std::string_view os_name();
std::string_view arch_name();

// The first line of the system's version command (`uname -sr` here), or
// "Unknown" when it cannot run or prints nothing.
std::string os_version(process::Runner& runner);

// The trimmed standard output of `program --version`; none when it cannot
// start, fails or prints something that is not UTF-8.
std::optional<std::string> tool_version(const Outside& outside, const std::string& program);

// Fails with "Failed to get current directory: <cause>" or
// "Failed to get project root directory" (the current directory is the root).
Result<SystemInfo> get_system_info(const Outside& outside);

}  // namespace halvo::cleanup

HALVO_JSON_EXTERN_RECORD_OF(halvo::cleanup, SystemInfo,
                            HALVO_FIELDS(os, arch, version, git_version, node_version, python_version, rust_version,
                                         current_dir, project_root));
