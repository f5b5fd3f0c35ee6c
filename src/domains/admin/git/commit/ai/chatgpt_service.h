#pragma once
// The chat-model commit message: a prompt from the diffs of the selected
// files, one chat-completions request with the stored chat settings, and the
// model's answer reduced to a subject (and a body when one is demanded).
#include <string>
#include <vector>

#include "domains/admin/git/commit/ai/chat_settings.h"
#include "domains/admin/git/release/services/git_diff_service.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::commit {

std::string build_chatgpt_commit_prompt(const release::PromptDiffContext& context,
                                        const std::vector<std::string>& commit_types,
                                        const std::vector<std::string>& scopes, bool force_body);

// "SUBJECT:" / "BODY:" lines, or the first non-empty line as the subject.
std::string parse_commit_answer(const std::string& answer, bool force_body);

// The request goes through the Outside's HTTP client to the address of its settings.
Result<std::string> generate_chatgpt_commit_message(const std::vector<std::string>& selected,
                                                    const std::vector<std::string>& commit_types,
                                                    const std::vector<std::string>& scopes, bool force_body,
                                                    const Outside& outside);

struct ConnectionTestResult {
  bool success = false;
  std::string message;
};

// Tries the given key and model with one short request; every outcome is a result.
ConnectionTestResult test_chatgpt_connection(const ChatGPTConfig& config, const Outside& outside);

}  // namespace halvo::commit

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, ConnectionTestResult, HALVO_FIELDS(success, message));
