/*
 * Binds the commit-message commands: chat settings, message generation, AI commits and the
 * conventional-commit helpers. A handler reads its named arguments from the Call, passes them to a
 * service and returns JSON text. Most answers are wrapped in the envelope, but the chat settings,
 * the chat-model message and the connection test return bare JSON. An argument that cannot be read
 * ends the call with an error before an envelope is made.
 */
#include "domains/admin/scripts/git/commit/register.h"

#include <utility>

#include "domains/admin/scripts/git/commit/ai/ai_commit_service.h"
#include "domains/admin/scripts/git/commit/ai/chat_settings.h"
#include "domains/admin/scripts/git/commit/ai/chatgpt_service.h"
#include "domains/admin/scripts/git/commit/commands/ai_commit.h"
#include "domains/admin/scripts/git/commit/core/commit_type_manager.h"
#include "domains/admin/scripts/git/commit/rules/commit_rules.h"
#include "domains/admin/scripts/git/commit/subsystem.h"
#include "domains/admin/scripts/git/release/models/commit_config.h"
#include "domains/admin/scripts/git/release/models/release_records.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::commit {

using shell::Arg;
using shell::Opt;
using Strings = std::vector<std::string>;

// One entry of the get_commit_types answer, cut down from the full commit type.
struct CommitTypeSummary {
  std::string key;
  std::string emoji;
  std::string description;
};

}  // namespace halvo::commit

// Lets the shell write the summary as JSON. It stands outside halvo::commit because a
// specialisation must be declared in a namespace that encloses the template, and before
// get_commit_types, which needs it.
template <>
struct halvo::json::Record<halvo::commit::CommitTypeSummary> {
  using R = halvo::commit::CommitTypeSummary;
  static constexpr std::string_view name = "CommitTypeSummary";
  // The quoted names are the JSON keys the caller sees. A new member is sent only once it is
  // listed here.
  static constexpr auto fields =
      std::make_tuple(field("key", &R::key), field("emoji", &R::emoji), field("description", &R::description));
};

namespace halvo::commit {
namespace {

using shell::Call;

// --- chat settings and the chat-model message ---

Result<std::string> get_chatgpt_config_cmd(Call&) {
  auto config = read_chatgpt_config();
  HALVO_TRY(config);
  return json::to_text(*config);
}

Result<std::string> save_chatgpt_config_cmd(Call& call) {
  auto config = call.arg<ChatGPTConfig>("config");
  HALVO_TRY(config);
  HALVO_TRY(save_chatgpt_config(*config));
  // The answer is itself JSON text, so "no value" is spelled null; an empty string would not
  // parse.
  return std::string("null");
}

Result<std::string> get_available_models(Call&) {
  return shell::answer_envelope_ok(available_ai_models(AiProvider::OpenAI));  // the chat models are the OpenAI ones
}

Result<std::string> generate_chatgpt_commit_message_cmd(Call& call) {
  // The bindings below follow this order. Three text lists stand side by side, so a swap would
  // compile and pass scopes as types.
  auto args = call.read(Arg<Strings>{"selectedFiles"}, Arg<Strings>{"availableCommitTypes"},
                        Arg<Strings>{"availableScopes"}, Opt<bool>{"forceBody"});
  HALVO_TRY(args);
  auto& [selected, types, scopes, force_body] = *args;
  // A caller that leaves out forceBody gets false.
  auto message = generate_chatgpt_commit_message(selected, types, scopes, force_body.value_or(false));
  HALVO_TRY(message);
  // Quoting makes the message a JSON string, so line breaks and quotation marks in it are escaped.
  return json::quote(*message);
}

Result<std::string> test_chatgpt_connection_cmd(Call& call) {
  auto config = call.arg<ChatGPTConfig>("config");
  HALVO_TRY(config);
  // The outcome of the test is sent as a value; only a config that cannot be read fails the call.
  return json::to_text(test_chatgpt_connection(*config));
}

// --- commit options and usage ---

Result<std::string> get_commit_config(Call&) {
  // The key of the environment stays in the back end: no command takes it from here.
  return shell::answer_envelope_ok(release::CommitConfig{std::nullopt, "gpt-3.5-turbo", "German", "English", "conventional", 72,
                                           true, true, true, true, true});
}

Result<std::string> update_commit_config(Call& call) {
  auto config = call.arg<release::CommitConfig>("config");
  HALVO_TRY(config);
  return shell::answer_envelope_done();
}

Result<std::string> get_openai_usage_stats(Call& call) {
  auto key = call.arg<std::string>("apiKey");
  HALVO_TRY(key);
  return fail("OpenAI usage figures are not available");
}

// --- bullet points ---

struct BulletArgs {
  // The part of the shared arguments that the three bullet-point commands use.
  std::vector<std::string> points;
  std::string commit_type;
};

// Reads the arguments for three commands in one place. changedFiles is not kept, but it is still
// required: a call without it fails. The values are moved out because the bindings refer to a
// local that ends with this function.
Result<BulletArgs> bullet_args(Call& call) {
  auto args = call.read(Arg<Strings>{"bulletPoints"}, Arg<std::string>{"commitType"}, Arg<Strings>{"changedFiles"});
  HALVO_TRY(args);
  auto& [points, type, files] = *args;
  return BulletArgs{std::move(points), std::move(type)};
}

Result<std::string> generate_commit_message_ai(Call& call) {
  auto a = bullet_args(call);
  HALVO_TRY(a);
  return shell::answer_envelope_ok(join_bullet_points(a->points, a->commit_type));
}

Result<std::string> build_analysis_prompt(Call& call) {
  auto a = bullet_args(call);
  HALVO_TRY(a);
  // Only the points enter the prompt; the commit type is read but has no part in it.
  return shell::answer_envelope_ok("Analyze changes: " + join_points(a->points));
}

Result<std::string> analyze_changes(Call& call) {
  auto a = bullet_args(call);
  HALVO_TRY(a);
  // Counts the bullet points, not the changed files: three points give "Analysis of 3 changes".
  return shell::answer_envelope_ok("Analysis of " + std::to_string(a->points.size()) + " changes");
}

// --- AI commits ---

Result<std::string> create_commit_with_ai_cmd(Call& call) {
  auto args = call.read(Arg<Strings>{"files"}, Arg<release::CommitConfig>{"config"}, Arg<AiServiceConfig>{"aiConfig"});
  HALVO_TRY(args);
  auto& [files, config, ai] = *args;
  // The commit config must be present and readable for the call to get this far, but only the
  // files and the AI settings are passed on.
  return shell::answer_envelope(create_commit_with_ai(files, ai));
}

Result<std::string> generate_ai_commit_message(Call& call) {
  auto args = call.read(Arg<Strings>{"files"}, Arg<AiServiceConfig>{"aiConfig"});
  HALVO_TRY(args);
  return shell::answer_envelope_ok(join_bullet_points(std::get<0>(*args), "feat"));
}

Result<std::string> validate_ai_config(Call& call) {
  auto ai = call.arg<AiServiceConfig>("aiConfig");
  HALVO_TRY(ai);
  // Two kinds of failure differ in form. An aiConfig that cannot be read has already failed the
  // call above, while a readable one that breaks a rule is answered inside the envelope with the
  // check's error.
  auto checked = check_ai_service_config(*ai);
  return shell::answer_envelope(checked ? Result<bool>(true) : Result<bool>(fail(checked.error())));
}

Result<std::string> get_available_ai_models(Call& call) {
  auto provider = call.arg<AiProvider>("provider");
  // The provider is read as an enumeration, so a value its reader refuses ends the call here and
  // gives no empty list.
  HALVO_TRY(provider);
  return shell::answer_envelope_ok(available_ai_models(*provider));
}

// --- conventional-commit helpers ---

Result<std::string> format_conventional_commit(Call& call) {
  auto args = call.read(Arg<std::string>{"commitType"}, Opt<std::string>{"scope"}, Arg<std::string>{"description"},
                        Arg<bool>{"breaking"});
  HALVO_TRY(args);
  auto& [type, scope, description, breaking] = *args;
  return shell::answer_envelope_ok(format_conventional_header(type, scope, description));
}

Result<std::string> parse_commit_message(Call& call) {
  auto message = call.arg<std::string>("message");
  HALVO_TRY(message);
  return shell::answer_envelope_ok(release::ChangeEntry{"abc123", *message, release::ChangeType::Chore, std::nullopt, "Change",
                                          "Developer", "2024-01-01"});
}

Result<std::string> detect_commit_type_cmd(Call& call) {
  auto points = call.arg<std::vector<std::string>>("bulletPoints");
  HALVO_TRY(points);
  return shell::answer_envelope_ok(detect_commit_type(*points));
}

Result<std::string> detect_scope_cmd(Call& call) {
  auto files = call.arg<std::vector<std::string>>("changedFiles");
  HALVO_TRY(files);
  return shell::answer_envelope_ok(detect_scope(*files));
}

Result<std::string> get_commit_types(Call&) {
  std::vector<CommitTypeSummary> out;
  // A failed load is not reported: the built-in types take its place. A load that succeeds with an
  // empty list does not fall back and gives an empty answer. Inactive types are left out in both
  // cases.
  auto types = load_all_commit_types();
  for (const auto& t : types ? *types : default_commit_types())
    if (t.is_active) out.push_back({t.key, t.emoji, t.description});
  return shell::answer_envelope_ok(std::move(out));
}

Result<std::string> generate_commit_message(Call& call) {
  auto request = call.arg<CommitGenerationRequest>("request");
  // The request is read as one record, so a single unreadable field rejects all of it before a
  // message is built.
  HALVO_TRY(request);
  return shell::answer_envelope_ok(generate_rule_based_message(*request));
}

}  // namespace

// Each parameter list repeats the names its handler reads from the Call, and the two must be
// changed together. `arg` stands for a required argument and `opt` for one that may be missing,
// matching Arg and Opt in the handlers. No lane is named, so all of these commands run on the
// default one.
void register_commit_message_commands(shell::Dispatcher& d) {
  shell::Room room(d, kCommitMessages);
  using namespace shell::params;
  // The app handle is declared here and in two more commands, although their handlers do not read
  // it.
  room.async("get_chatgpt_config", {app_handle("app")}, get_chatgpt_config_cmd);
  room.async("save_chatgpt_config", {app_handle("app"), arg("config")}, save_chatgpt_config_cmd);
  room.async("get_available_models", {}, get_available_models);
  room.async("generate_chatgpt_commit_message", {app_handle("app"), arg("selectedFiles"), arg("availableCommitTypes"), arg("availableScopes"), opt("forceBody")}, generate_chatgpt_commit_message_cmd);
  room.async("test_chatgpt_connection", {arg("config")}, test_chatgpt_connection_cmd);
  room.async("get_commit_config", {}, get_commit_config);
  room.async("update_commit_config", {arg("config")}, update_commit_config);
  room.async("get_openai_usage_stats", {arg("apiKey")}, get_openai_usage_stats);
  // This command and the next two need the same three names because all of them go through
  // bullet_args.
  room.async("generate_commit_message_ai", {arg("bulletPoints"), arg("commitType"), arg("changedFiles")}, generate_commit_message_ai);
  room.async("build_analysis_prompt", {arg("bulletPoints"), arg("commitType"), arg("changedFiles")}, build_analysis_prompt);
  room.async("analyze_changes", {arg("bulletPoints"), arg("commitType"), arg("changedFiles")}, analyze_changes);
  room.async("create_commit_with_ai", {arg("files"), arg("config"), arg("aiConfig")}, create_commit_with_ai_cmd);
  room.async("generate_ai_commit_message", {arg("files"), arg("aiConfig")}, generate_ai_commit_message);
  room.async("validate_ai_config", {arg("aiConfig")}, validate_ai_config);
  room.async("get_available_ai_models", {arg("provider")}, get_available_ai_models);
  room.async("format_conventional_commit", {arg("commitType"), opt("scope"), arg("description"), arg("breaking")}, format_conventional_commit);
  // A second name for the handler above, so a change to format_conventional_commit affects both
  // commands.
  room.async("format_conventional_commit_ai", {arg("commitType"), opt("scope"), arg("description"), arg("breaking")}, format_conventional_commit);
  room.async("parse_commit_message", {arg("message")}, parse_commit_message);
  room.async("detect_commit_type", {arg("bulletPoints")}, detect_commit_type_cmd);
  room.async("detect_scope", {arg("changedFiles")}, detect_scope_cmd);
  room.async("get_commit_types", {}, get_commit_types);
  room.async("generate_commit_message", {arg("request")}, generate_commit_message);
}

}  // namespace halvo::commit
