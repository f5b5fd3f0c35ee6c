#pragma once
// The AI commit analysis: a proposal for a conventional commit from the
// changed files and their diff, asked of OpenAI or Anthropic, or made by a
// fixed rule set (Local, Custom); the proposal written as a commit message;
// and the plausibility check of the provider settings.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/commit/models/commit_type.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::commit {

enum class AiProvider { OpenAI, Anthropic, Local, Custom };

struct AiServiceConfig {
  AiProvider provider = AiProvider::Local;
  std::optional<std::string> api_key;
  std::string model;
  std::uint64_t max_tokens = 0;
  float temperature = 0;
  std::string language;
  bool include_scope = false;
  bool include_breaking_change = false;
};

inline constexpr std::string_view kAiSystemInstruction =
    "You are an expert software developer who analyzes code changes and generates conventional commit messages. "
    "Analyze the provided git diff and return a JSON response with the commit analysis.";

std::string build_ai_commit_prompt(const std::vector<std::string>& files, const std::string& diff,
                                   const AiServiceConfig& config);
// The rule set over the paths and the diff; `commit_type` holds the short word.
AiCommitAnalysis heuristic_commit_analysis(const std::vector<std::string>& files, const std::string& diff);
// A cloud answer's `commit_type` comes back as its short word ("feat"). A
// refused request, a declined one and a body without the model's text fail
// with the texts of read_chat_reply (chat_endpoints.h); an analysis that does
// not read whole because the answer stopped at max_tokens fails with
// cut_answer_error; any other unreadable analysis with the JSON reader's text.
// The request goes through the Outside's HTTP client to the address of its settings.
Result<AiCommitAnalysis> request_ai_commit_analysis(const std::vector<std::string>& files, const std::string& diff,
                                                    const AiServiceConfig& config, const Outside& outside);
std::string format_ai_commit_message(const AiCommitAnalysis& analysis, const AiServiceConfig& config);
Status check_ai_service_config(const AiServiceConfig& config);

// The model names offered per provider.
std::vector<std::string> available_ai_models(AiProvider provider);

}  // namespace halvo::commit

template <>
struct halvo::json::EnumNames<halvo::commit::AiProvider> {
  using P = halvo::commit::AiProvider;
  static constexpr std::array<std::pair<P, std::string_view>, 4> values{
      {{P::OpenAI, "OpenAI"}, {P::Anthropic, "Anthropic"}, {P::Local, "Local"}, {P::Custom, "Custom"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, AiServiceConfig,
                            HALVO_FIELDS(provider, api_key, model, max_tokens, temperature, language, include_scope,
                                         include_breaking_change));
