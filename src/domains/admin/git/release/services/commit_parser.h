#pragma once
// A commit subject read as a conventional commit ("type(scope): text") and
// turned into a changelog entry; a subject of another shape is a chore.
#include <string_view>

#include "domains/admin/git/release/models/git_records.h"
#include "domains/admin/git/release/models/release_records.h"
#include "support/result.h"

namespace halvo::release {

Result<ChangeEntry> parse_conventional_commit(std::string_view subject, const CommitInfo& commit);

}  // namespace halvo::release
