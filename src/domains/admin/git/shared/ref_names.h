#pragma once
// Names from the front end that reach a git command line (tags, remotes,
// branches) are checked first, so a value can never turn into an option
// such as "--upload-pack=..." or into a reference git itself would refuse.
#include <string_view>

#include "support/result.h"

namespace halvo::git {

// git's rules for one reference name (as `git check-ref-format` applies them
// to "refs/tags/<name>"), plus: not empty and no leading "-".
bool is_valid_ref_name(std::string_view name);

// "Invalid tag name: NAME" / "Invalid remote name: NAME" ... with `what`
// ("tag", "remote", "branch") when the name is refused.
Status check_ref_name(std::string_view name, std::string_view what);

// A tag's short name, as the tag commands take it: check_ref_name, and not a
// full reference ("refs/heads/x" would read as a branch to a peer).
// "Invalid tag name: NAME".
Status check_tag_name(std::string_view name);

}  // namespace halvo::git
