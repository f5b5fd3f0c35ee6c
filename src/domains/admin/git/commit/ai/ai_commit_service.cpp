/*
 * Turns changed file paths and a diff into a commit analysis, and an analysis into message text.
 * request_ai_commit_analysis picks the path: a cloud provider gets the prompt, wrapped in that
 * service's JSON body, and ask_cloud sends it and decodes the reply, while other providers go
 * straight to the rule set and send nothing. Both paths yield the same record with a short commit
 * word, so format_ai_commit_message need not know which one made it. Nothing is kept between
 * calls; settings and the HTTP client come in as arguments.
 */
#include "domains/admin/git/commit/ai/ai_commit_service.h"

#include "domains/admin/git/commit/ai/chat_endpoints.h"
#include "domains/admin/git/commit/rules/commit_rules.h"
#include "domains/admin/git/release/models/change_type.h"
#include "platform/http/http.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/text/text.h"
#include "support/json/numbers.h"

namespace halvo::commit {
namespace {

using release::ChangeType;

// The member names here are what the model is told to send and what ask_cloud then decodes into
// AiCommitAnalysis, so a name changed on one side must change on the other. The text ends in
// "Language: " because build_ai_commit_prompt appends the configured language directly after it.
constexpr std::string_view kAnswerLayout =
    "Please return a JSON response with the following structure:\n"
    "{\n"
    "    \"commit_type\": \"feat|fix|docs|style|refactor|test|chore|perf|ci|build\",\n"
    "    \"scope\": \"optional-scope\",\n"
    "    \"description\": \"clear and concise description\",\n"
    "    \"breaking_change\": false,\n"
    "    \"breaking_description\": \"description of breaking changes if any\",\n"
    "    \"confidence\": 0.95,\n"
    "    \"suggestions\": [\"suggestion1\", \"suggestion2\"],\n"
    "    \"reasoning\": \"explanation of why this commit type was chosen\"\n"
    "}\n"
    "\n"
    "Guidelines:\n"
    "- Use conventional commit format\n"
    "- Be concise but descriptive\n"
    "- Consider the impact and scope of changes\n"
    "- Identify breaking changes\n"
    "- Use appropriate commit type\n"
    "- Language: ";

using text::contains;

// The key is dereferenced unchecked, so the caller must have made sure that config.api_key holds
// one. OpenAI takes the system instruction as the first message of the list. Its json_object mode
// needs the word JSON somewhere in the messages, which both the instruction and the prompt supply.
http::Request openai_request(const Outside& outside, const AiServiceConfig& config, const std::string& prompt) {
  json::Value body{{"model", config.model},
                   {"messages", json::Value::array({json::Value{{"role", "system"}, {"content", kAiSystemInstruction}},
                                                    json::Value{{"role", "user"}, {"content", prompt}}})},
                   {"max_tokens", config.max_tokens},
                   {"temperature", static_cast<double>(config.temperature)},
                   {"response_format", json::Value{{"type", "json_object"}}}};
  return openai_chat_request(outside, *config.api_key, json::write(body));
}

// Same precondition on the key as openai_request. Anthropic takes the system instruction as a
// member of its own beside the messages, not as a message with the role "system", and the JSON
// form is asked for by the prompt alone.
http::Request anthropic_request(const Outside& outside, const AiServiceConfig& config, const std::string& prompt) {
  json::Value body{{"model", config.model},
                   {"max_tokens", config.max_tokens},
                   {"temperature", static_cast<double>(config.temperature)},
                   {"system", kAiSystemInstruction},
                   {"messages", json::Value::array({json::Value{{"role", "user"}, {"content", prompt}}})}};
  return anthropic_messages_request(outside, *config.api_key, json::write(body));
}

// An answer that stopped at the reply limit is named as cut where its text
// does not read as a whole analysis; one that reads whole is taken.
Result<AiCommitAnalysis> ask_cloud(const Outside& outside, const http::Request& request, ChatService service,
                                   std::uint64_t max_tokens) {
  // A request that gets no response at all returns here with the client's own error.
  HALVO_ASSIGN_OR_RETURN(auto response, outside.http()->send(request));
  const ChatReply reply = read_chat_reply(response, service);
  // An answer without the text, or whose text does not read, is named as cut where it was.
  if (!reply.text) {
    // Only an InvalidData error is reworded as a cut; a refused or declined request keeps its own
    // text even if the cut flag is set.
    if (reply.cut && reply.text.error().is(ErrorKind::InvalidData))
      return fail(ErrorKind::InvalidData, cut_answer_error(service, max_tokens));
    return fail(reply.text.error());
  }
  auto analysis = json::from_text<AiCommitAnalysis>(*reply.text);
  if (!analysis)
    return fail(ErrorKind::InvalidData, reply.cut ? cut_answer_error(service, max_tokens) : analysis.error().text());
  // The model's word is read into a ChangeType and written back as its short word, so callers see
  // one spelling per type. A word that read_commit_type does not accept fails the whole request.
  HALVO_ASSIGN_OR_RETURN(auto type, release::read_commit_type(json::Value(analysis->commit_type)));
  analysis->commit_type = std::string(release::short_word(type));
  return analysis;
}

}  // namespace

std::string build_ai_commit_prompt(const std::vector<std::string>& files, const std::string& diff,
                                   const AiServiceConfig& config) {
  std::string listed;
  // The line break goes before each path but the first, so the list has no trailing break and an
  // empty list adds nothing.
  for (std::size_t i = 0; i < files.size(); ++i) listed += (i ? "\n" : "") + files[i];
  return "Analyze the following git changes and generate a conventional commit message.\n\nFiles changed:\n" + listed +
         "\n\nGit diff:\n" + diff + "\n\n" + std::string(kAnswerLayout) + config.language +
         "\n\nResponse (JSON only):";
}

AiCommitAnalysis heuristic_commit_analysis(const std::vector<std::string>& files, const std::string& diff) {
  // Chore stays when no path matches, which includes an empty file list.
  ChangeType type = ChangeType::Chore;
  // There is no early exit, so the last matching path decides: "src/test/a.cpp" followed by
  // "docs/b.md" gives Docs. Within one path the order of the branches decides: "docs/test_plan.md"
  // gives Test, because "test" is asked before "docs".
  for (const auto& path : files) {
    if (contains(path, "test") || contains(path, "spec"))
      type = ChangeType::Test;
    else if (contains(path, "docs") || contains(path, "readme"))
      type = ChangeType::Docs;
    else if (contains(path, "style") || contains(path, "css"))
      type = ChangeType::Style;
    else if (contains(path, "fix") || contains(path, "bug"))
      type = ChangeType::Fix;
    else if (contains(path, "feat") || contains(path, "feature"))
      type = ChangeType::Feature;
  }
  // The words count wherever they stand in the diff, and a hit replaces the type found from the
  // paths.
  const bool breaking = contains(diff, "BREAKING CHANGE") || contains(diff, "breaking");
  if (breaking) type = ChangeType::Breaking;
  AiCommitAnalysis a;
  a.commit_type = std::string(release::short_word(type));
  a.description = "Update " + std::to_string(files.size()) + " files";
  a.breaking_change = breaking;
  // A fixed value, not a measure of how well the rules matched.
  a.confidence = 0.7f;
  a.suggestions = {"Consider adding more specific details"};
  a.reasoning = "Rule-based analysis based on file names and content";
  return a;
}

Result<AiCommitAnalysis> request_ai_commit_analysis(const std::vector<std::string>& files, const std::string& diff,
                                                    const AiServiceConfig& config, const Outside& outside) {
  // Just the presence of a key is checked here; the ranges of temperature and max_tokens belong to
  // check_ai_service_config, which this function does not call. Local and Custom leave the switch
  // for the rule set, which needs no settings and cannot fail.
  switch (config.provider) {
    case AiProvider::OpenAI:
      if (!config.api_key) return fail("OpenAI API key not provided");
      return ask_cloud(outside, openai_request(outside, config, build_ai_commit_prompt(files, diff, config)),
                       ChatService::openai, config.max_tokens);
    case AiProvider::Anthropic:
      if (!config.api_key) return fail("Anthropic API key not provided");
      return ask_cloud(outside, anthropic_request(outside, config, build_ai_commit_prompt(files, diff, config)),
                       ChatService::anthropic, config.max_tokens);
    case AiProvider::Local:
    case AiProvider::Custom:
      break;
  }
  return heuristic_commit_analysis(files, diff);
}

// With the scope switch on, type "feat", scope "ui" and description "add hook" give "feat(ui): add
// hook". The analysis notes follow as lines starting with "#", which git by default treats as
// comments when a message is edited.
std::string format_ai_commit_message(const AiCommitAnalysis& a, const AiServiceConfig& config) {
  std::string m = a.commit_type;
  if (config.include_scope && a.scope) m += "(" + *a.scope + ")";
  m += ": " + a.description;
  // The footer needs both the setting and the flag; without a breaking description it repeats the
  // plain one.
  if (config.include_breaking_change && a.breaking_change)
    m += "\n\nBREAKING CHANGE: " + a.breaking_description.value_or(a.description);
  m += "\n\n# AI Analysis: " + a.reasoning;
  m += "\n# Confidence: " + json::format_fixed(static_cast<double>(a.confidence), 2);
  if (!a.suggestions.empty()) m += "\n# Suggestions: " + join_points(a.suggestions);
  return m;
}

Status check_ai_service_config(const AiServiceConfig& config) {
  const bool cloud = config.provider == AiProvider::OpenAI || config.provider == AiProvider::Anthropic;
  if (cloud && !config.api_key) return fail("API key required for cloud AI providers");
  // Written as a negated range so that NaN is refused too: each comparison with NaN is false,
  // which makes the negation true. Both 0.0 and 2.0 pass.
  if (!(config.temperature >= 0.0f && config.temperature <= 2.0f))
    return fail("Temperature must be between 0.0 and 2.0");
  if (config.max_tokens == 0) return fail("Max tokens must be greater than 0");
  return {};
}

// These are suggestions for a choice; a request sends config.model as it stands and does not
// compare it with this list.
std::vector<std::string> available_ai_models(AiProvider provider) {
  switch (provider) {
    case AiProvider::OpenAI:
      return {"gpt-3.5-turbo", "gpt-4", "gpt-4-turbo"};
    case AiProvider::Anthropic:
      return {"claude-3-sonnet", "claude-3-opus", "claude-3-haiku"};
    case AiProvider::Local:
      return {"llama-2", "mistral"};
    case AiProvider::Custom:
      break;
  }
  // Reached by Custom, whose model name cannot be known here.
  return {"custom-model"};
}

}  // namespace halvo::commit

HALVO_JSON_RECORD_INSTANCE(halvo::commit::AiServiceConfig);
