#pragma once
// The log commands of the front end's log screen, on already-read arguments. Each works on the
// process-wide log store; reading and writing JSON happens at the command binding.
#include <string>
#include <vector>

#include "domains/logging/commands/log_requests.h"
#include "support/result.h"

namespace halvo::log {

// The stored entries matching the filter, oldest first, capped by the request's limit.
Result<GetLogsResponse> get_logs(const GetLogsRequest& request);
Result<LogStatsResponse> get_log_stats();
// Everything, or the entries of one domain text (byte-exact). Fails with "Log Store not
// available" when no store is installed.
Result<ClearLogsResponse> clear_logs(const std::optional<ClearLogsRequest>& request);
// Writes the matching entries to the file in the format ("json", "csv", "text", "logstash",
// any letter case), atomically; answers the true count and size.
Result<ExportLogsResponse> export_logs(const ExportLogsRequest& request);
// Applies the settings given to the running store and collector.
ConfigUpdateResponse update_log_config(const UpdateConfigRequest& request);

// Sorted distinct names over the stored entries.
Result<std::vector<std::string>> get_available_domains();
Result<std::vector<std::string>> get_available_modules(const std::string& domain);
Result<std::vector<std::string>> get_available_files(const std::string& domain, const std::string& module);
Result<std::vector<std::string>> get_available_functions(const std::string& domain, const std::string& module,
                                                         const std::string& file);

// The export file's contents for a format name already lower-cased ("json", "csv", "text",
// "logstash").
std::string render_export(std::string_view format, const std::vector<EntryPtr>& entries, bool pretty);

}  // namespace halvo::log
