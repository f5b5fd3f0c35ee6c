#pragma once
// The scope commands: detection and its Markdown report, the repository's
// scope rule set (load, save, default), and the validation and override of a
// commit's scope. Each call loads the rule set anew and builds its own
// detector.
#include <string>
#include <vector>

#include "domains/admin/git/commit/scopes/scope_config.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::commit {

Result<std::string> detect_scope_advanced(std::vector<std::string> files);
Result<std::string> generate_scope_report(std::vector<std::string> files);
Result<std::string> load_scope_config_command();
Result<std::string> save_scope_config_command(ScopeConfig config);
Result<std::string> get_default_scope_config();
Result<std::string> validate_commit_message(std::string message, std::vector<std::string> files);
// The override's audit line is stamped with the Outside's clock.
Result<std::string> override_scope(const Outside& outside, std::vector<std::string> files, std::string chosen,
                                   std::string reason);

}  // namespace halvo::commit
