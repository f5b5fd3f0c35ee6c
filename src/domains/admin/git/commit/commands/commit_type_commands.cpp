/*
 * Answers the commit type commands by translating between the caller's words and JSON and the
 * commit type manager, which reads and writes the stored types. Listing commands return their data
 * bare and fail as a Result; editing commands go through envelope(), which reports a refusal by
 * the manager as an ordinary answer. One word table serves both the category listing and the
 * lookup of a category argument, so the two cannot drift apart.
 */
#include "domains/admin/git/commit/commands/commit_type_commands.h"

#include <array>
#include <utility>

#include "domains/admin/git/commit/core/commit_type_manager.h"
#include "platform/shell/answer.h"
#include "support/json/envelope.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::commit {
namespace {

using C = CommitCategory;

// The row order is the order callers see. The size is written out: with a row removed and the 10
// left, the last entry would have an empty word, which would be listed and would match an empty
// argument.
constexpr std::array<std::pair<std::string_view, C>, 10> kCategoryWords{{
    {"feature", C::Feature},
    {"bugfix", C::Bugfix},
    {"documentation", C::Documentation},
    {"style", C::Style},
    {"performance", C::Performance},
    {"testing", C::Testing},
    {"build", C::Build},
    {"maintenance", C::Maintenance},
    {"security", C::Security},
    {"custom", C::Custom},
}};

Result<C> category_argument(const std::string& word) {
  if (auto c = category_from_word(word)) return *c;
  return fail("Unknown category: " + text::quoted_start(word));
}

// Turns the manager's own error type into the Result of the commands, so the handlers can pass a
// failure straight on.
Result<std::vector<CommitType>> listing() { return load_all_commit_types(); }

// The envelope of an editing command; a type in `data` as a generic value (keys in byte order).
template <class T>
std::string envelope(const CommitTypeResult<T>& r, std::string success_text) {
  // The handler's Result still succeeds here; the refusal is told inside the message.
  if (!r) return shell::answer(json::MessageResponse::refused(r.error().text()));
  // With void there is no value to read, so the data branch must be left out at compile time for
  // the template to build.
  if constexpr (std::is_same_v<T, void>)
    return shell::answer(json::MessageResponse::ok(std::move(success_text)));
  else
    return shell::answer(json::MessageResponse::ok(std::move(success_text), json::to_value(*r)));
}

}  // namespace

Result<std::string> get_all_commit_types() {
  HALVO_ASSIGN_OR_RETURN(auto all, listing());
  return shell::answer(all);
}

Result<std::string> get_commit_type_categories() {
  std::vector<std::string> words;
  for (const auto& [word, _] : kCategoryWords) words.emplace_back(word);
  return shell::answer(words);
}

Result<std::string> get_commit_types_by_category(std::string word) {
  // The word is checked before the listing is loaded, so an unknown one fails without any file
  // being read.
  HALVO_ASSIGN_OR_RETURN(auto category, category_argument(word));
  HALVO_ASSIGN_OR_RETURN(auto all, listing());
  std::vector<CommitType> matching;
  for (auto& t : all)
    if (t.category == category) matching.push_back(std::move(t));
  return shell::answer(matching);
}

Result<std::string> add_custom_commit_type(std::string key, std::string name, std::string emoji, std::string description,
                                           std::string category_text) {
  // An unknown category fails the command itself, whereas a malformed or taken key is refused by
  // the manager and comes back in the envelope.
  HALVO_ASSIGN_OR_RETURN(auto category, category_argument(category_text));
  return envelope(add_commit_type(std::move(key), std::move(name), std::move(emoji), std::move(description), category),
                  "Custom commit type added successfully");
}

Result<std::string> update_commit_type(CommitType updated) {
  return envelope(update_commit_type_entry(std::move(updated)), "Commit type updated successfully");
}

Result<std::string> delete_commit_type(std::string key) {
  // The key is not moved, because the success text is built from it in the same call. That text is
  // made in advance and dropped if the deletion is refused.
  return envelope(delete_custom_commit_type(key), "Commit type '" + key + "' deleted successfully");
}

Result<std::string> toggle_commit_type(std::string key) {
  return envelope(toggle_commit_type_active(key), "Commit type '" + key + "' toggled successfully");
}

Result<std::string> reset_commit_types_to_defaults() {
  return envelope(reset_commit_types(), "Reset to default commit types successfully");
}

std::optional<CommitCategory> category_from_word(std::string_view word) {
  // The match is exact and case-sensitive: "feature" is found, "Feature" is not.
  for (const auto& [w, c] : kCategoryWords)
    if (w == word) return c;
  return std::nullopt;
}

}  // namespace halvo::commit
