#pragma once
// The clean-up tool's commands on the repository: configuration, analysis,
// validation, the steps, the simulation, .gitignore and the system probe.
// git and the probes run through the room's runner; times come from its clock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/cleanup/config/project_type.h"
#include "domains/admin/git/cleanup/interface/app_state.h"
#include "platform/shell/handle.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::cleanup {

using CleanupOptions = std::vector<CleanupOption>;

Result<std::string> get_cleanup_config_command(shell::Managed<GitCleanupState> state);
Result<std::string> analyze_command(const Outside& outside, shell::Managed<GitCleanupState> state);
Result<std::string> validate_command(const Outside& outside, CleanupOptions options, shell::Managed<GitCleanupState> state);
Result<std::string> commit_changes_command(const Outside& outside, std::uint64_t count, std::vector<std::string> patterns);
Result<std::string> update_gitignore_command(const Outside& outside, std::vector<std::string> patterns,
                                             std::optional<ProjectType> type, bool use_template);
Result<std::string> get_system_info_command(const Outside& outside);
Result<std::string> execute_step_command(const Outside& outside, CleanupOption step, json::Value options,
                                         shell::Managed<GitCleanupState> state);
Result<std::string> remove_from_index_command(const Outside& outside, std::vector<std::string> patterns,
                                              json::Value files_map);
Result<std::string> push_changes_command(const Outside& outside, shell::Managed<GitCleanupState> state);
Result<std::string> check_working_directory_command(const Outside& outside, shell::Managed<GitCleanupState> state);
Result<std::string> get_git_info_command(const Outside& outside, shell::Managed<GitCleanupState> state);
Result<std::string> simulate_command(const Outside& outside, CleanupOptions options, shell::Managed<GitCleanupState> state);
// No record of executed steps is kept.
Result<std::string> get_cleanup_summary_command(shell::Unread<shell::ParamKind::State>);

}  // namespace halvo::cleanup
