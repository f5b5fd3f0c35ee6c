#pragma once
// Commit messages by fixed rules: the bullet-point join, conventional-commit
// headers, keyword guesses of a type and a scope, and the rule-based message
// with its alternative wordings. Pure functions of their arguments.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/json.h"

namespace halvo::commit {

// The points joined by ", ", nothing before the first or after the last.
std::string join_points(const std::vector<std::string>& points);
// The commit type, ": " and the joined points.
std::string join_bullet_points(const std::vector<std::string>& points, std::string_view commit_type);

// "type(scope): description", or "type: description" without a scope.
std::string format_conventional_header(std::string_view type, const std::optional<std::string>& scope,
                                       std::string_view description);

// Keyword rules over the entries joined by blanks and lower-cased: "fix",
// "feat", "docs", "test", "refactor", else "chore".
std::string detect_commit_type(const std::vector<std::string>& bullet_points);
// "ui", "api", "deps", "docs", else "general".
std::string detect_scope(const std::vector<std::string>& changed_files);

struct CommitGenerationRequest {
  std::vector<std::string> bullet_points;
  std::string commit_type;
  std::vector<std::string> changed_files;
  std::optional<std::string> scope;
  std::string style;
  std::uint64_t max_length = 0;
  std::string input_language;
  std::string output_language;
};

struct CommitGenerationResponse {
  std::string message;
  std::vector<std::string> alternatives;
  bool success = true;
  std::optional<std::string> error;
};

// The message and up to two distinct alternatives.
CommitGenerationResponse generate_rule_based_message(const CommitGenerationRequest& request);

}  // namespace halvo::commit

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, CommitGenerationRequest,
                            HALVO_FIELDS(bullet_points, commit_type, changed_files, scope, style, max_length,
                                         input_language, output_language));

HALVO_JSON_EXTERN_RECORD_OF(halvo::commit, CommitGenerationResponse,
                            HALVO_FIELDS(message, alternatives, success, error));
