#pragma once
// The YAML form of a scope rule set (`.commit-scopes.yml`): block style, two blanks of
// indentation, list items at their key's indentation, every field written (absent ones as
// null), no document markers.
//
// Reading follows the record rules of the JSON form with YAML's own: a record must be a
// mapping; a key given twice in a record fails with "duplicate field `k`" (a scope name given
// twice keeps the later definition); a key with no value at all is an empty map for `scopes`,
// an empty list for `globs` and `only_allow`, an empty mapping for a record and absent for an
// optional field. The items of the string lists are strings whatever their form (`404`, `1.50`,
// `true`, `~` read as their text), as scope names are.
//
// The writer quotes or escapes what a plain scalar cannot carry; `same_scope_config` is the
// equality a written file is checked by (NaN equals NaN, as the text .nan reads back).
#include <string>
#include <string_view>

#include "domains/admin/git/commit/scopes/scope_config.h"
#include "support/result.h"

namespace halvo::commit {

Result<ScopeConfig> parse_scope_config_yaml(std::string_view text);
std::string write_scope_config_yaml(const ScopeConfig& config);
bool same_scope_config(const ScopeConfig& a, const ScopeConfig& b);

}  // namespace halvo::commit
