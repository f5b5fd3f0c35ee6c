#pragma once
// The commit type commands: listing the catalogue, its category words and the
// types of one category; adding, replacing, deleting, switching and resetting
// types, answered in the message envelope.
#include <optional>
#include <string>
#include <string_view>

#include "domains/admin/git/commit/models/commit_type.h"
#include "support/result.h"

namespace halvo::commit {

Result<std::string> get_all_commit_types();
Result<std::string> get_commit_type_categories();
// Fails with "Unknown category: <word>" for a word category_from_word does not know.
Result<std::string> get_commit_types_by_category(std::string word);
Result<std::string> add_custom_commit_type(std::string key, std::string name, std::string emoji, std::string description,
                                           std::string category_text);
Result<std::string> update_commit_type(CommitType updated);
Result<std::string> delete_commit_type(std::string key);
Result<std::string> toggle_commit_type(std::string key);
Result<std::string> reset_commit_types_to_defaults();

// The category words of the commands, in their listing order ("feature" ... "custom").
std::optional<CommitCategory> category_from_word(std::string_view word);

}  // namespace halvo::commit
