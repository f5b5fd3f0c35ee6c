// The rows of the commit composer's commands: the commit types and the scopes
// (the composer's subsystem) and the commit-message assistance (its own
// subsystem). Their handlers are in commit_type_commands,
// scopes/scope_commands and commit_message_commands.
#include "domains/admin/git/commit/commands/commit_message_commands.h"
#include "domains/admin/git/commit/commands/commit_type_commands.h"
#include "domains/admin/git/commit/register.h"
#include "domains/admin/git/commit/scopes/scope_commands.h"
#include "domains/admin/git/commit/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"

namespace halvo::commit {

// A row ties a command name to its handler and names the arguments in the order of the handler's
// parameters, so a parameter added, removed or moved there needs the same change here. None of
// these handlers is given the Outside, which is why this function does not ask for one.
void register_commit_type_commands(shell::Dispatcher& dispatcher) {
  shell::Room room(dispatcher, kCommitComposer);
  room.async("get_all_commit_types", shell::handle(&get_all_commit_types));
  room.async("get_commit_type_categories", shell::handle(&get_commit_type_categories));
  // The category comes as a word such as "documentation", and the handler fails on a word that its
  // table does not hold.
  room.async("get_commit_types_by_category", shell::handle(&get_commit_types_by_category, {"category"}));
  // All five parameters are plain strings, so two swapped names would still compile and could put
  // the emoji where the description belongs.
  room.async("add_custom_commit_type", shell::handle(&add_custom_commit_type, {"key", "name", "emoji", "description", "category"}));
  // The argument is a whole record whose own key picks the entry to replace, so this command
  // cannot rename a key; a key that is not listed is refused.
  room.async("update_commit_type", shell::handle(&update_commit_type, {"updatedType"}));
  room.async("delete_commit_type", shell::handle(&delete_commit_type, {"key"}));
  room.async("toggle_commit_type", shell::handle(&toggle_commit_type, {"key"}));
  room.async("reset_commit_types_to_defaults", shell::handle(&reset_commit_types_to_defaults));
}

// The scope rows go into the same kCommitComposer room as the commit types, and override_scope
// alone among them is handed the Outside.
void register_scope_commands(shell::Dispatcher& dispatcher, const Outside& outside) {
  shell::Room room(dispatcher, kCommitComposer);
  room.async("detect_scope_advanced", shell::handle(&detect_scope_advanced, {"files"}));
  room.async("generate_scope_report", shell::handle(&generate_scope_report, {"files"}));
  room.async("load_scope_config_command", shell::handle(&load_scope_config_command));
  room.async("save_scope_config_command", shell::handle(&save_scope_config_command, {"config"}));
  room.async("get_default_scope_config", shell::handle(&get_default_scope_config));
  room.async("validate_commit_message", shell::handle(&validate_commit_message, {"message", "files"}));
  room.async("override_scope", shell::handle(outside, &override_scope, {"files", "overrideScope", "reason"}));
}

void register_commit_message_commands(shell::Dispatcher& dispatcher, const Outside& outside) {
  shell::Room room(dispatcher, kCommitMessages);
  // The shell::App& parameter has its place in the name list too, so "app" must stay first
  // wherever a handler takes one.
  room.async("get_chatgpt_config", shell::handle(&get_chatgpt_config_cmd, {"app"}));
  room.async("save_chatgpt_config", shell::handle(&save_chatgpt_config_cmd, {"app", "config"}));
  room.async("get_available_models", shell::handle(&get_available_models));
  // forceBody is optional in the handler, and a missing value counts as false.
  room.async("generate_chatgpt_commit_message", shell::handle(outside, &generate_chatgpt_commit_message_cmd, {"app", "selectedFiles", "availableCommitTypes", "availableScopes", "forceBody"}));
  // The Outside fills the handler's first parameter and has no name in the list: two parameters
  // here, one name.
  room.async("test_chatgpt_connection", shell::handle(outside, &test_chatgpt_connection_cmd, {"config"}));
  room.async("get_commit_config", shell::handle(&get_commit_config));
  room.async("update_commit_config", shell::handle(&update_commit_config, {"config"}));
  room.async("get_openai_usage_stats", shell::handle(&get_openai_usage_stats, {"apiKey"}));
  room.async("generate_commit_message_ai", shell::handle(&generate_commit_message_ai, {"bulletPoints", "commitType", "changedFiles"}));
  room.async("build_analysis_prompt", shell::handle(&build_analysis_prompt, {"bulletPoints", "commitType", "changedFiles"}));
  room.async("analyze_changes", shell::handle(&analyze_changes, {"bulletPoints", "commitType", "changedFiles"}));
  room.async("create_commit_with_ai", shell::handle(outside, &create_commit_with_ai_cmd, {"files", "config", "aiConfig"}));
  room.async("generate_ai_commit_message", shell::handle(&generate_ai_commit_message, {"files", "aiConfig"}));
  room.async("validate_ai_config", shell::handle(&validate_ai_config, {"aiConfig"}));
  room.async("get_available_ai_models", shell::handle(&get_available_ai_models, {"provider"}));
  // This row and the next lead to one handler under two command names, so a change to
  // format_conventional_commit shows in both.
  room.async("format_conventional_commit", shell::handle(&format_conventional_commit, {"commitType", "scope", "description", "breaking"}));
  room.async("format_conventional_commit_ai", shell::handle(&format_conventional_commit, {"commitType", "scope", "description", "breaking"}));
  room.async("parse_commit_message", shell::handle(&parse_commit_message, {"message"}));
  // The _cmd suffix keeps the handler apart from the rule function detect_commit_type, which it
  // calls and whose value it wraps; detect_scope below is split the same way.
  room.async("detect_commit_type", shell::handle(&detect_commit_type_cmd, {"bulletPoints"}));
  room.async("detect_scope", shell::handle(&detect_scope_cmd, {"changedFiles"}));
  room.async("get_commit_types", shell::handle(&get_commit_types));
  room.async("generate_commit_message", shell::handle(&generate_commit_message, {"request"}));
}

}  // namespace halvo::commit
