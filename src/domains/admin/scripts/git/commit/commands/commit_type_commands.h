#pragma once
// The commit type commands: listing the catalogue, its category words and the
// types of one category; adding, replacing, deleting, switching and resetting
// types, answered in the message envelope.
#include <optional>
#include <string_view>

#include "domains/admin/scripts/git/commit/models/commit_type.h"

namespace halvo::commit {

// The category words of the commands, in their listing order ("feature" ... "custom").
std::optional<CommitCategory> category_from_word(std::string_view word);

}  // namespace halvo::commit
