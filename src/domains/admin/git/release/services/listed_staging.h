#pragma once
// Staging the changes the changed-file listings show, from the names they
// show them by (git::shown_path), read against the working tree's top folder,
// where the listings are made. Each name stages what the listing showed for
// it: a change or a new file as `git add` takes it, a deletion (staged or
// only in the working tree) as a deletion, a rename (listed by its new name)
// with both of its sides. A deletion that is staged already needs no
// `git add`, which would refuse its name (it is in neither the index nor the
// working tree). The names go to one `git add` on its standard input,
// NUL-separated and literally (never as patterns), whatever their number.
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/git/shared/git_runner.h"
#include "platform/process/process.h"
#include "support/result.h"

namespace halvo::release {

// What `git add` wrote (nothing, without a run, where nothing is left to
// add), or git's refusal: of the add, or of a listing before it that git
// could not run.
git::GitAnswer<std::string> stage_listed_paths(const git::SharedGitConfig& top, const std::vector<std::string>& shown);

// git's standard error after staging `shown`, as text, each of those names
// in its shown form where git wrote its bytes ("pathspec 'caf\351.txt'").
std::string staging_refusal_text(std::string_view err, const std::vector<std::string>& shown);

}  // namespace halvo::release
