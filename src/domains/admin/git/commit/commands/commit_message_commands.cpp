/*
 * Answers the commit-message commands by passing their arguments to the chat, AI, rule and commit
 * type functions and turning the outcome into JSON text. The work itself is done in those
 * functions; the handlers keep no state of their own. Two answer shapes are in use: the chat
 * settings, the chat-model message and the connection test return bare JSON, while the other
 * answers go through the shell's answer envelope. A caller relies on the shape of its command, so
 * a handler cannot move from one to the other alone.
 */
#include "domains/admin/git/commit/commands/commit_message_commands.h"

#include <utility>

#include "domains/admin/git/commit/ai/ai_commit_service.h"
#include "domains/admin/git/commit/ai/chat_settings.h"
#include "domains/admin/git/commit/ai/chatgpt_service.h"
#include "domains/admin/git/commit/commands/ai_commit.h"
#include "domains/admin/git/commit/core/commit_type_manager.h"
#include "domains/admin/git/commit/rules/commit_rules.h"
#include "domains/admin/git/release/models/commit_config.h"
#include "domains/admin/git/release/models/release_records.h"
#include "platform/shell/answer.h"
#include "platform/outside/outside.h"
#include "support/result.h"

namespace halvo::commit {

// The part of a commit type that get_commit_types gives out; category, name and the custom and
// active flags stay behind.
struct CommitTypeSummary {
  std::string key;
  std::string emoji;
  std::string description;
};

}  // namespace halvo::commit

// The macro is given the namespace as an argument and stands outside it, so halvo::commit is
// closed above and opened again below.
HALVO_JSON_RECORD_OF(halvo::commit, CommitTypeSummary, HALVO_FIELDS(key, emoji, description));

namespace halvo::commit {

// --- chat settings and the chat-model message ---

Result<std::string> get_chatgpt_config_cmd(shell::App&) {
  // A failed read ends the command here with the error of read_chatgpt_config, so no default
  // settings are made up in its place.
  HALVO_ASSIGN_OR_RETURN(auto config, read_chatgpt_config());
  return json::to_text(config);
}

Result<std::string> save_chatgpt_config_cmd(shell::App&, ChatGPTConfig config) {
  HALVO_TRY(save_chatgpt_config(config));
  // The answer must be JSON text even when there is nothing to tell, hence the literal null and
  // not an empty string.
  return std::string("null");
}

Result<std::string> get_available_models() {
  // The provider is fixed here; get_available_ai_models below asks the same function with the
  // caller's choice.
  return shell::answer_envelope_ok(available_ai_models(AiProvider::OpenAI));  // the chat models are the OpenAI ones
}

Result<std::string> generate_chatgpt_commit_message_cmd(const Outside& outside, shell::App&, Strings selected,
                                                        Strings types, Strings scopes, std::optional<bool> force_body) {
  // A missing force_body counts as false, so a body is demanded only when the caller says so
  // outright.
  HALVO_ASSIGN_OR_RETURN(auto message, generate_chatgpt_commit_message(selected, types, scopes, force_body.value_or(false), outside));
  // The message is plain text that may hold quotes and line breaks; quoting makes it a valid JSON
  // string.
  return json::quote(message);
}

Result<std::string> test_chatgpt_connection_cmd(const Outside& outside, ChatGPTConfig config) {
  // A failed test is no failed command: it arrives as a ConnectionTestResult with success false
  // and its message, so callers must look at that field.
  return json::to_text(test_chatgpt_connection(config, outside));
}

// --- commit options and usage ---

Result<std::string> get_commit_config() {
  // The key of the environment stays in the back end: no command takes it from here.
  return shell::answer_envelope_ok(release::CommitConfig{std::nullopt, "gpt-3.5-turbo", "German", "English", "conventional", 72,
                                           true, true, true, true, true});
}

Result<std::string> update_commit_config(release::CommitConfig /*config*/) {
  return shell::answer_envelope_done();
}

Result<std::string> get_openai_usage_stats(std::string /*key*/) {
  return fail("OpenAI usage figures are not available");
}

// --- bullet points ---

// The changed files are read and not used.
Result<std::string> generate_commit_message_ai(Strings points, std::string commit_type, Strings /*changed_files*/) {
  return shell::answer_envelope_ok(join_bullet_points(points, commit_type));
}

Result<std::string> build_analysis_prompt(Strings points, std::string /*commit_type*/, Strings /*changed_files*/) {
  return shell::answer_envelope_ok("Analyze changes: " + join_points(points));
}

Result<std::string> analyze_changes(Strings points, std::string /*commit_type*/, Strings /*changed_files*/) {
  return shell::answer_envelope_ok("Analysis of " + std::to_string(points.size()) + " changes");
}

// --- AI commits ---

Result<std::string> create_commit_with_ai_cmd(const Outside& outside, Strings files, release::CommitConfig /*config*/,
                                              AiServiceConfig ai) {
  // The Result goes to the envelope whole, without being unwrapped here. A commit that git refused
  // is still a value at this point, so its success field has to be read as well.
  return shell::answer_envelope(create_commit_with_ai(files, ai, outside));
}

Result<std::string> generate_ai_commit_message(Strings files, AiServiceConfig /*ai*/) {
  return shell::answer_envelope_ok(join_bullet_points(files, "feat"));
}

Result<std::string> validate_ai_config(AiServiceConfig ai) {
  auto checked = check_ai_service_config(ai);
  // The check yields either nothing or an error, and this turns it into true or that error; the
  // value false is never sent.
  return shell::answer_envelope(checked ? Result<bool>(true) : Result<bool>(fail(checked.error())));
}

Result<std::string> get_available_ai_models(AiProvider provider) {
  return shell::answer_envelope_ok(available_ai_models(provider));
}

// --- conventional-commit helpers ---

Result<std::string> format_conventional_commit(std::string type, std::optional<std::string> scope, std::string description, bool /*breaking*/) {
  // A missing scope is passed on as it is, leaving the form of a header without one to
  // format_conventional_header.
  return shell::answer_envelope_ok(format_conventional_header(type, scope, description));
}

Result<std::string> parse_commit_message(std::string message) {
  return shell::answer_envelope_ok(release::ChangeEntry{"abc123", message, release::ChangeType::Chore, std::nullopt, "Change",
                                          "Developer", "2024-01-01"});
}

Result<std::string> detect_commit_type_cmd(std::vector<std::string> points) {
  return shell::answer_envelope_ok(detect_commit_type(points));
}

Result<std::string> detect_scope_cmd(std::vector<std::string> files) {
  return shell::answer_envelope_ok(detect_scope(files));
}

Result<std::string> get_commit_types() {
  std::vector<CommitTypeSummary> out;
  auto types = load_all_commit_types();
  // load_all_commit_types already falls back to the built-in types when the custom file cannot be
  // read, and the fallback here gives the same set should it report an error. Stored types that
  // are switched off are dropped there, but built-in ones are listed whatever their flag, so the
  // check in the loop still matters for them.
  for (const auto& t : types ? *types : default_commit_types())
    if (t.is_active) out.push_back({t.key, t.emoji, t.description});
  return shell::answer_envelope_ok(std::move(out));
}

Result<std::string> generate_commit_message(CommitGenerationRequest request) {
  // The message comes from the rules alone, so this handler needs neither the Outside nor an error
  // path.
  return shell::answer_envelope_ok(generate_rule_based_message(request));
}

}  // namespace halvo::commit
