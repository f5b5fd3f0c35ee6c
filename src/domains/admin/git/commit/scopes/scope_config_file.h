#pragma once
// The scope rule set of the repository being committed: `.commit-scopes.yml`, else
// `.commit-scopes.json`, in the current working folder (no parent is searched); with
// neither, the built-in rule set. A chosen file that fails to read or parse is an error,
// never replaced by the other file or the default. Saves always write `.commit-scopes.yml`,
// through a temporary file that replaces it, and only when the text written reads back as the
// same rule set (else the old file stays and the save fails).
// Loading and saving sweep the temporary files that killed saves left beside `.commit-scopes.yml`.
#include <filesystem>
#include <string>

#include "domains/admin/git/commit/scopes/scope_config.h"
#include "support/result.h"

namespace halvo::commit {

inline constexpr std::string_view kScopeConfigYaml = ".commit-scopes.yml";
inline constexpr std::string_view kScopeConfigJson = ".commit-scopes.json";

// `folder` is the working folder by default; tests pass their own.
Result<ScopeConfig> load_commit_scope_config(const std::filesystem::path& folder = {});
Status save_commit_scope_config(const ScopeConfig& config, const std::filesystem::path& folder = {});

}  // namespace halvo::commit
