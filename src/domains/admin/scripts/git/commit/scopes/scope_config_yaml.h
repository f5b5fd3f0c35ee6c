#pragma once
// The YAML form of a scope rule set (`.commit-scopes.yml`): block style, two blanks of
// indentation, list items at their key's indentation, every field written (absent ones as
// null), no document markers.
//
// Reading follows the record rules of the JSON form with YAML's own: a record must be a
// mapping; a key given twice in a record fails with "duplicate field `k`" (a scope name given
// twice keeps the later definition); a key with no value at all is an empty map for `scopes`,
// an empty list for `globs` and `only_allow`, an empty mapping for a record and absent for an
// optional field.
#include <string>
#include <string_view>

#include "domains/admin/scripts/git/commit/scopes/scope_config.h"
#include "support/result.h"

namespace halvo::commit {

Result<ScopeConfig> parse_scope_config_yaml(std::string_view text);
std::string write_scope_config_yaml(const ScopeConfig& config);

}  // namespace halvo::commit
