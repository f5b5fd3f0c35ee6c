#pragma once
// The commit-message assistance commands: the chat settings and the
// chat-model message, the AI commit analysis and the commit made with it,
// the bullet-point and conventional-commit helpers, the rule-based message
// and the commit options. Those that ask a chat service or run git do it
// through the Outside the room was built with.
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/commit/ai/ai_commit_service.h"
#include "domains/admin/git/commit/ai/chat_settings.h"
#include "domains/admin/git/commit/rules/commit_rules.h"
#include "domains/admin/git/release/models/commit_config.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class App;
}

namespace halvo::commit {

using Strings = std::vector<std::string>;

// chat settings and the chat-model message
Result<std::string> get_chatgpt_config_cmd(shell::App&);
Result<std::string> save_chatgpt_config_cmd(shell::App&, ChatGPTConfig config);
Result<std::string> get_available_models();
Result<std::string> generate_chatgpt_commit_message_cmd(const Outside& outside, shell::App&, Strings selected,
                                                        Strings types, Strings scopes, std::optional<bool> force_body);
Result<std::string> test_chatgpt_connection_cmd(const Outside& outside, ChatGPTConfig config);

// commit options and usage
Result<std::string> get_commit_config();
Result<std::string> update_commit_config(release::CommitConfig config);
Result<std::string> get_openai_usage_stats(std::string key);

// bullet points; the changed files are read and not used
Result<std::string> generate_commit_message_ai(Strings points, std::string commit_type, Strings changed_files);
Result<std::string> build_analysis_prompt(Strings points, std::string commit_type, Strings changed_files);
Result<std::string> analyze_changes(Strings points, std::string commit_type, Strings changed_files);

// AI commits
Result<std::string> create_commit_with_ai_cmd(const Outside& outside, Strings files, release::CommitConfig config,
                                              AiServiceConfig ai);
Result<std::string> generate_ai_commit_message(Strings files, AiServiceConfig ai);
Result<std::string> validate_ai_config(AiServiceConfig ai);
Result<std::string> get_available_ai_models(AiProvider provider);

// conventional-commit helpers
Result<std::string> format_conventional_commit(std::string type, std::optional<std::string> scope,
                                               std::string description, bool breaking);
Result<std::string> parse_commit_message(std::string message);
Result<std::string> detect_commit_type_cmd(Strings points);
Result<std::string> detect_scope_cmd(Strings files);
Result<std::string> get_commit_types();
Result<std::string> generate_commit_message(CommitGenerationRequest request);

}  // namespace halvo::commit
