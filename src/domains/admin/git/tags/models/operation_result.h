#pragma once
// The outcome of deleting one tag, and the summary every tag operation answers.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/shared/git_time.h"
#include "support/json/value.h"

namespace halvo::tags {

struct TagOperationResult {
  std::string tag_name;
  bool local_success = false;
  std::map<std::string, bool> remote_results;
  std::optional<std::string> error_message;
  git::UtcTime timestamp{};

  // Local deletion done, every remote done (none passes), no error message.
  bool successful() const;
};

struct TagOperationSummary {
  std::string operation_type;
  std::uint64_t total_tags = 0;
  std::uint64_t successful_operations = 0;
  std::uint64_t failed_operations = 0;
  std::vector<TagOperationResult> results;
  std::chrono::nanoseconds duration{0};
  git::UtcTime timestamp{};

  static TagOperationSummary start(std::string operation_type, std::uint64_t total_tags, git::UtcTime at);
  void add(TagOperationResult result);
};

json::OrderedValue to_json(const TagOperationResult& result);
json::OrderedValue to_json(const TagOperationSummary& summary);

}  // namespace halvo::tags
