/*
 * Asks OpenAI for a commit message for the selected files and reduces the answer to plain message
 * text. generate_chatgpt_commit_message loads the saved settings, collects the diff, builds the
 * prompt, sends it and passes the model's text to parse_commit_answer. Prompt and parser form a
 * pair: the closing part of the prompt dictates the SUBJECT and BODY markers that the parser looks
 * for. The connection test shares the request builder but takes its settings from the caller, so
 * values can be tried before they are saved.
 */
#include "domains/admin/git/commit/ai/chatgpt_service.h"

#include <cmath>
#include <string_view>

#include "domains/admin/git/commit/ai/chat_endpoints.h"
#include "domains/admin/git/commit/rules/commit_rules.h"
#include "platform/http/http.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::commit {
namespace {

// These three records mirror the part of the answer that is used,
// {"choices":[{"message":{"content":"..."}}]}.
struct OpenAIMessage {
  std::string content;
};
struct OpenAIChoice {
  OpenAIMessage message;
};
struct OpenAIResponse {
  std::vector<OpenAIChoice> choices;
};

}  // namespace
}  // namespace halvo::commit

// The namespaces are closed above so that these can stand at global scope. They go from the inside
// out, since each later record holds the one before it.
HALVO_JSON_RECORD_OF(halvo::commit, OpenAIMessage, HALVO_FIELDS(content));
HALVO_JSON_RECORD_OF(halvo::commit, OpenAIChoice, HALVO_FIELDS(message));
HALVO_JSON_RECORD_OF(halvo::commit, OpenAIResponse, HALVO_FIELDS(choices));

namespace halvo::commit {
namespace {

// The first line must stay a heading of its own, because build_chatgpt_commit_prompt inserts the
// lines with the allowed types and scopes right after the first line break. The braces are plain
// text for the model; the string is joined on, not run through a formatter.
constexpr std::string_view kRules =
    "Requirements:\n"
    "- Format: {type}({scope}): {description}\n"
    "- Language: English\n"
    "- Maximum 72 characters\n"
    "- Use imperative mood (e.g. \"add\", \"fix\", \"remove\", \"update\", \"improve\", \"test\", \"optimize\", "
    "\"refactor\", \"enhance\")\n"
    "- Mark breaking changes with \"!\" if applicable\n"
    "- No emojis in the message\n"
    "- Be concise and descriptive\n"
    "- Focus on what the change accomplishes\n"
    "- Use specific, actionable language\n"
    "- Analyze the code changes to understand what was actually implemented\n"
    "- Think about the impact and purpose of the changes\n"
    "- Transform generic terms into specific, actionable descriptions\n"
    "- Focus on what the change actually accomplishes, not the process of making changes\n"
    "\n"
    "Examples of good analysis:\n"
    "- Sees async/await added \u2192 \"feat(auth): implement async error handling\"\n"
    "- Sees new React hook \u2192 \"feat(ui): add custom useAuth hook\"\n"
    "- Sees performance optimizations \u2192 \"perf(core): reduce bundle size by 15%\"\n"
    "- Sees new validation \u2192 \"feat(validation): add email format validation\"\n"
    "- Sees new function \u2192 \"feat(api): add token refresh functionality\"\n"
    "- Sees refactored code \u2192 \"refactor(auth): refactor authentication logic\"\n"
    "- Sees test files \u2192 \"test(core): add unit tests for authentication\"\n"
    "- Sees documentation \u2192 \"docs(readme): update installation instructions\"\n"
    "- Sees new services \u2192 \"feat(core): add new service infrastructure\"\n"
    "- Sees UI components \u2192 \"feat(ui): add new interactive components\"\n"
    "\n"
    "IMPORTANT: Choose the most appropriate type and scope based on the actual changes.";

constexpr std::string_view kPlainClose = "\n\nRespond only with the commit message, no additional explanations.";

// The SUBJECT: and BODY: markers must match those in parse_commit_answer, which looks for them at
// the start of a line in exactly this spelling.
constexpr std::string_view kBodyClose =
    "\n\nIMPORTANT: You MUST ALWAYS provide a commit body with detailed explanation, regardless of the complexity "
    "of changes.\n"
    "\n"
    "The commit body should include:\n"
    "- Detailed explanation of what was changed\n"
    "- Reasoning behind the changes\n"
    "- Any breaking changes or important notes\n"
    "- Impact on the system\n"
    "- Related issues or context\n"
    "- Technical details of the implementation\n"
    "\n"
    "Format your response EXACTLY as:\n"
    "SUBJECT: <commit message>\n"
    "BODY: <detailed explanation>\n"
    "\n"
    "You MUST include both SUBJECT and BODY sections. Do not skip the body.\n"
    "\n"
    "Respond only with the commit message, no additional explanations.";

// After each cut the search goes on from the same position, so markers standing side by side are
// all removed. The marker must not be empty: an empty one is found at once, erases nothing and
// would keep the loop running forever.
std::string erase_all(std::string line, std::string_view marker) {
  for (auto at = line.find(marker); at != std::string::npos; at = line.find(marker, at)) line.erase(at, marker.size());
  return line;
}

json::Value user_messages(std::string content) {
  return json::Value::array({json::Value{{"role", "user"}, {"content", std::move(content)}}});
}

}  // namespace

// Joins the file list, the diffs, the rules and the closing part in that order. The types and
// scopes appear twice, once as the available options near the top and again as the first two
// rules.
std::string build_chatgpt_commit_prompt(const release::PromptDiffContext& context,
                                        const std::vector<std::string>& commit_types,
                                        const std::vector<std::string>& scopes, bool force_body) {
  const std::string types = join_points(commit_types);
  const std::string scope_list = join_points(scopes);
  std::string files;
  for (std::size_t i = 0; i < context.relevant_files.size(); ++i) {
    const auto& f = context.relevant_files[i];
    // A count that is absent adds 0, so a file with 10 added and 2 deleted lines reads "(12
    // lines)", and one without counts "(0 lines)".
    const auto lines = f.lines_added.value_or(0) + f.lines_deleted.value_or(0);
    if (i) files += "\n";
    files += f.status + " " + f.path + " (" + std::to_string(lines) + " lines)";
  }
  std::string diffs;
  for (const auto& [path, diff] : context.file_diffs) diffs += "--- " + path + "\n" + diff + "\n\n";

  std::string p =
      "You are a Git commit expert. Analyze these code changes and create a precise commit message.\n\n"
      "AVAILABLE COMMIT TYPES: " + types + "\nAVAILABLE SCOPES: " + scope_list + "\n\nFILES CHANGED:\n" + files +
      "\n\nACTUAL CODE CHANGES:\n" + diffs +
      "\n\nBased on the ACTUAL code changes, choose the most appropriate commit type and scope from the available "
      "options, then create a precise commit message.\n\n";
  // The rules list starts with the two choices, then the fixed lines.
  std::string rules(kRules);
  // The position just past the first line break puts both lines directly under "Requirements:".
  rules.insert(rules.find('\n') + 1,
               "- Choose the BEST commit type from: " + types + "\n- Choose the BEST scope from: " + scope_list + "\n");
  p += rules;
  // The same flag must later reach parse_commit_answer, or a body that was asked for is dropped.
  p += force_body ? kBodyClose : kPlainClose;
  return p;
}

// Works line by line on trimmed text. "SUBJECT: feat(ui): add hook", "BODY: Adds a hook." and
// "Used at login." give, with force_body, the subject, a blank line and the two body lines;
// without it, just "feat(ui): add hook". An empty answer gives an empty string.
std::string parse_commit_answer(const std::string& answer, bool force_body) {
  std::string subject, body;
  bool in_body = false;
  for (const auto& raw : text::split(answer, "\n")) {
    const std::string line(text::trim(raw));
    if (line.starts_with("SUBJECT:")) {
      // Replaces whatever was taken as subject before, so an introductory line ahead of the marker
      // does not end up in the message.
      subject = std::string(text::trim(erase_all(line, "SUBJECT:")));
    } else if (line.starts_with("BODY:")) {
      // Nothing resets this, so each later line without a marker belongs to the body. Text on the
      // marker's own line is its first line.
      in_body = true;
      const std::string rest(text::trim(erase_all(line, "BODY:")));
      if (!rest.empty()) body += rest + "\n";
    } else if (line.empty()) {
      // Blank lines are dropped inside the body too, so its paragraphs end up directly below each
      // other.
      continue;
    } else if (in_body) {
      body += line + "\n";
    } else if (subject.empty()) {
      // For an answer without markers: the first non-empty line becomes the subject and later
      // unmarked lines are ignored.
      subject = line;
    }
  }
  // When a body was asked for but none came, the subject is returned alone and this is not an
  // error.
  if (force_body && !body.empty()) return subject + "\n\n" + std::string(text::trim(body));
  return subject;
}

Result<std::string> generate_chatgpt_commit_message(const std::vector<std::string>& selected,
                                                    const std::vector<std::string>& commit_types,
                                                    const std::vector<std::string>& scopes, bool force_body,
                                                    const Outside& outside) {
  // The settings are checked before the diff is collected, so a disabled integration or a missing
  // key ends the call without any git work or network traffic.
  HALVO_ASSIGN_OR_RETURN(auto config, read_chatgpt_config());
  if (!config.enabled) return fail("ChatGPT integration is disabled");
  if (config.api_key.empty()) return fail("ChatGPT integration is disabled or API key is missing");
  HALVO_ASSIGN_OR_RETURN(auto context, release::get_diff_context_for_prompt(git::git_config(outside), selected));

  json::Value body{{"model", config.model},
                   {"messages", user_messages(build_chatgpt_commit_prompt(context, commit_types, scopes, force_body))},
                   {"max_tokens", config.max_tokens}};
  const double temperature = config.temperature;
  // JSON cannot hold NaN or infinity, so such a temperature is sent as null.
  body["temperature"] = std::isfinite(temperature) ? json::Value(temperature) : json::Value(nullptr);

  HALVO_ASSIGN_OR_RETURN(auto response, outside.http()->send(openai_chat_request(outside, config.api_key, json::write(body))));
  // This command names a refusal by the whole body's start, a declined
  // request as the shared reader words it (the one error of it that is not
  // InvalidData on a 2xx), and decodes the rest as its own record, so that
  // its decoding texts name the field at fault.
  if (!response.success())
    return fail(http::status_error_kind(response.status), "OpenAI API error: " + text::quoted_start(response.text()));
  if (auto read = read_chat_reply(response, ChatService::openai).text; !read && !read.error().is(ErrorKind::InvalidData))
    return fail(read.error());
  auto reply = json::from_text<OpenAIResponse>(response.text());
  if (!reply) return fail(http::decode_error(reply.error()));
  // An empty list decodes without error, so it needs its own check before front() is used.
  if (reply->choices.empty()) return fail("No response from OpenAI API");
  // The reply's cut flag is not looked at here: text that stopped at max_tokens is parsed as far
  // as it goes.
  return parse_commit_answer(std::string(text::trim(reply->choices.front().message.content)), force_body);
}

// Failures come back as a false result with a text, not as an error. The `enabled` switch is not
// consulted, so the connection can be tried while the integration is off.
ConnectionTestResult test_chatgpt_connection(const ChatGPTConfig& config, const Outside& outside) {
  if (config.api_key.empty()) return {false, "API key is empty"};
  // The limit of 10 tokens keeps the reply short, since its content is not read; only the status
  // decides.
  json::Value body{{"model", config.model},
                   {"messages", user_messages("Hello, this is a test message.")},
                   {"max_tokens", 10},
                   {"temperature", 0.0}};
  auto response = outside.http()->send(openai_chat_request(outside, config.api_key, json::write(body)));
  // No response arrived at all, as opposed to the last return, where the service answered with a
  // failing status.
  if (!response) return {false, "Connection failed: " + response.error().text()};
  if (response->success()) return {true, "Connection successful"};
  return {false, "API error: " + text::quoted_start(response->text())};
}

}  // namespace halvo::commit

HALVO_JSON_RECORD_INSTANCE(halvo::commit::ConnectionTestResult);
