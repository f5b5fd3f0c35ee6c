#pragma once
// What drives the clean-up tool: the path patterns that should not be
// tracked, the untracked paths that are acceptable, and the .gitignore
// templates by project-type name.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/git/cleanup/config/project_type.h"
#include "support/json/json.h"

namespace halvo::cleanup {

struct CleanupConfig {
  std::vector<std::string> exclude_patterns;
  std::vector<std::string> allowed_untracked_patterns;
  std::map<std::string, std::string> gitignore_templates;
};

// The built-in configuration: 17 exclude patterns, the 11 allowed untracked
// patterns and the Node, Python and Rust templates.
CleanupConfig default_cleanup_config();

// The fixed .gitignore template of a project type: Node, Python and Rust have
// their own, every other type the general one.
std::string_view gitignore_template_for(ProjectType type);

}  // namespace halvo::cleanup

HALVO_JSON_EXTERN_RECORD_OF(halvo::cleanup, CleanupConfig,
                            HALVO_FIELDS(exclude_patterns, allowed_untracked_patterns, gitignore_templates));
