/*
 * Collects the outcomes of a tag operation and writes tags, single results and summaries as JSON.
 * A summary is started with its total, then fed through add, which judges each result and keeps
 * it. Its JSON form nests the results in the order they were added.
 */
#include "domains/admin/git/tags/models/operation_result.h"

#include "domains/admin/git/tags/models/tag_info.h"

namespace halvo::tags {

namespace {
json::OrderedValue opt_text(const std::optional<std::string>& v) {
  // An absent value is written as null, so the key is still present for readers.
  return v ? json::OrderedValue(*v) : json::OrderedValue(nullptr);
}
json::OrderedValue opt_time(const std::optional<TagTime>& v) {
  return v ? json::OrderedValue(rfc3339_utc(git::UtcTime(*v), git::UtcSuffix::z)) : json::OrderedValue(nullptr);
}
}  // namespace

json::OrderedValue to_json(const TagInfo& t) {
  json::OrderedValue j;
  j["name"] = t.name;
  j["commit_hash"] = t.commit_hash;
  j["full_commit_hash"] = t.full_commit_hash;
  j["created_at"] = opt_time(t.created_at);
  j["creator_date"] = opt_time(t.creator_date);
  j["message"] = opt_text(t.message);
  j["subject"] = opt_text(t.subject);
  j["author"] = opt_text(t.author);
  j["creator"] = opt_text(t.creator);
  j["is_annotated"] = t.is_annotated;
  j["is_local"] = t.is_local;
  j["is_remote"] = t.is_remote;
  j["size"] = t.size ? json::OrderedValue(*t.size) : json::OrderedValue(nullptr);
  return j;
}

bool TagOperationResult::successful() const {
  // The mere presence of an error message means failure, even when the local deletion succeeded.
  if (!local_success || error_message) return false;
  for (const auto& [remote, ok] : remote_results)
    if (!ok) return false;
  return true;
}

TagOperationSummary TagOperationSummary::start(std::string operation_type, std::uint64_t total_tags,
                                               git::UtcTime at) {
  // The counters start at zero. The total is fixed here and add never changes it, so it need not
  // equal the number of results.
  TagOperationSummary s;
  s.operation_type = std::move(operation_type);
  s.total_tags = total_tags;
  s.timestamp = at;
  return s;
}

void TagOperationSummary::add(TagOperationResult result) {
  // The result has to be judged before the move below empties it. For example, a local success
  // with "origin" false raises failed_operations.
  if (result.successful())
    ++successful_operations;
  else
    ++failed_operations;
  results.push_back(std::move(result));
}

json::OrderedValue to_json(const TagOperationResult& r) {
  json::OrderedValue j;
  j["tag_name"] = r.tag_name;
  j["local_success"] = r.local_success;
  // Set to an object up front so that a result without remotes writes {} instead of leaving the
  // key out.
  j["remote_results"] = json::OrderedValue::object();
  for (const auto& [remote, ok] : r.remote_results) j["remote_results"][remote] = ok;
  j["error_message"] = opt_text(r.error_message);
  j["timestamp"] = rfc3339_utc(r.timestamp, git::UtcSuffix::z);
  return j;
}

json::OrderedValue to_json(const TagOperationSummary& s) {
  json::OrderedValue j;
  j["operation_type"] = s.operation_type;
  j["total_tags"] = s.total_tags;
  j["successful_operations"] = s.successful_operations;
  j["failed_operations"] = s.failed_operations;
  // An empty summary, such as a preview's, thus writes [].
  j["results"] = json::OrderedValue::array();
  for (const auto& r : s.results) j["results"].push_back(to_json(r));
  // Splits the span into whole seconds and the remainder: 1,500,000,000 ns gives secs 1 and nanos
  // 500000000. The unsigned casts rely on the duration not being negative.
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(s.duration);
  j["duration"] = {{"secs", static_cast<std::uint64_t>(secs.count())},
                   {"nanos", static_cast<std::uint32_t>((s.duration - secs).count())}};
  j["timestamp"] = rfc3339_utc(s.timestamp, git::UtcSuffix::z);
  return j;
}

}  // namespace halvo::tags
