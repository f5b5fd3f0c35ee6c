/*
 * Carries out the log screen's commands on the process-wide store. Reading commands take a
 * snapshot and work through that: get_logs and export_logs pick entries with a FilterMatcher,
 * while the name lists go through distinct. An export then passes its selection to render_export
 * and the text to write_export_file. Clearing and configuring act on the store or collector
 * directly.
 */
#include "domains/logging/commands/log_commands.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "domains/logging/commands/export_file.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "platform/paths/paths.h"
#include "platform/store/store.h"
#include "support/json/numbers.h"

namespace halvo::log {

// Counts and collects in one pass. With 5 matches and a limit of 2, total_count is 5 and
// returned_count is 2; a limit of 0 returns the count alone, and no limit means no practical cap.
Result<GetLogsResponse> get_logs(const GetLogsRequest& request) {
  auto store = get_or_install_log_store();
  HALVO_ASSIGN_OR_RETURN(auto snap, store.snapshot());
  GetLogsResponse out;
  FilterMatcher matcher(request.filter);
  std::uint64_t cap = request.limit.value_or(UINT64_MAX);
  for (auto& e : snap) {
    if (!matcher.matches(*e)) continue;
    ++out.total_count;
    // No break at the cap, since the remaining matches still have to be counted.
    if (out.logs.size() < cap) out.logs.push_back(std::move(e));
  }
  out.returned_count = out.logs.size();
  return out;
}

Result<LogStatsResponse> get_log_stats() { return LogStatsResponse{get_or_install_log_store().stats()}; }

Result<ClearLogsResponse> clear_logs(const std::optional<ClearLogsRequest>& request) {
  // Takes the existing handle instead of installing a store, so a missing store is reported and
  // not created just to be emptied.
  auto store = clone_log_store_handle();
  if (!store) return fail("Log Store not available");
  // No request and a request without a domain both clear the whole store.
  HALVO_ASSIGN_OR_RETURN(std::size_t removed,
                         (request && request->domain) ? store->clear_domain(*request->domain) : store->clear_all());
  return ClearLogsResponse{removed, true};
}

// Format and target are checked before the snapshot is taken, so a refused export neither renders
// nor writes anything.
Result<ExportLogsResponse> export_logs(const ExportLogsRequest& request) {
  static constexpr std::array<std::string_view, 4> kFormats = {"json", "csv", "text", "logstash"};
  // render_export compares exact lower-case names and treats every other name as JSON.
  // Lower-casing lets "CSV" reach the csv layout, and the list check keeps an unknown name from
  // silently becoming JSON.
  auto format = text::to_lower(request.format);
  if (std::find(kFormats.begin(), kFormats.end(), format) == kFormats.end())
    return fail("Unsupported format: " + text::quoted_start(request.format));

  // Exports go to the user's Documents or the application's data folder, and
  // never over a file the application keeps its own state in.
  auto roots = paths::export_roots();
  if (!roots) return fail(roots.error().context("Failed to export logs: "));
  // From here on the resolved path is the one checked and written; the requested text serves only
  // for messages and the answer.
  auto target = paths::resolve_confined(request.file_path, *roots);
  if (!target) return fail(target.error().context("Failed to export logs: "));
  if (store::is_application_file(*target))
    return fail("Failed to export logs: Refusing to write over a file of the application: " +
                text::quoted_start(request.file_path));

  HALVO_ASSIGN_OR_RETURN(auto snap, get_or_install_log_store().snapshot());
  std::vector<EntryPtr> selected;
  FilterMatcher matcher(request.filter);
  for (auto& e : snap)
    if (matcher.matches(*e)) selected.push_back(std::move(e));

  auto body = render_export(format, selected, request.pretty_print.value_or(false));
  if (auto ok = write_export_file(*target, body); !ok) return fail(ok.error().context("Failed to export logs: "));
  // The size is that of the rendered body in bytes, and the path is echoed as the caller gave it,
  // not as resolved.
  return ExportLogsResponse{selected.size(), body.size(), true, request.file_path};
}

// The two settings are independent: either, both or none may be given, and each is applied before
// its part of the message is built.
ConfigUpdateResponse update_log_config(const UpdateConfigRequest& request) {
  std::string store_part, collector_part;
  if (request.store_config) {
    const auto& c = *request.store_config;
    get_or_install_log_store().apply_config(c);
    store_part = "Store config updated: max_logs=" + std::to_string(c.max_logs) +
                 ", min_level=" + std::string(log_level_name(c.min_log_level));
  }
  if (request.collector_config) {
    const auto& c = *request.collector_config;
    auto collector = clone_log_collector_handle();
    // A running collector takes the new settings; without one, a collector built from them is
    // installed.
    if (collector)
      collector->apply_config(c);
    else
      install_log_collector(LogCollector(c));
    collector_part = "Collector config updated: sampling_rate=" + json::display_f64(c.sampling_rate) +
                     ", batch_size=" + std::to_string(c.batch_size);
  }
  // A part is empty exactly when its settings were not given, so emptiness picks the wording. Both
  // parts are joined with "; ".
  std::string message;
  if (!store_part.empty() && !collector_part.empty())
    message = store_part + "; " + collector_part;
  else if (!store_part.empty())
    message = store_part;
  else if (!collector_part.empty())
    message = collector_part;
  else
    message = "No config updates provided";
  return ConfigUpdateResponse{true, std::move(message)};
}

namespace {

// Gathers the distinct names `pick` gives (none: the entry adds nothing), sorted byte-wise.
template <class Pick>
Result<std::vector<std::string>> distinct(Pick pick) {
  HALVO_ASSIGN_OR_RETURN(auto snap, get_or_install_log_store().snapshot());
  // The set holds views, which can point into the entries, so `snap` must stay alive until the
  // names are copied into `out`.
  std::unordered_set<std::string_view> seen;
  for (const auto& e : snap)
    if (auto name = pick(*e)) seen.insert(*name);
  std::vector<std::string> out(seen.begin(), seen.end());
  // The set has no defined order; sorting makes the answer the same from call to call.
  std::sort(out.begin(), out.end());
  return out;
}

using Name = std::optional<std::string_view>;

// An empty but present string is still a name; only an absent one is dropped. The view must not
// outlive the entry it came from.
Name present(const std::optional<std::string>& v) { return v ? Name(*v) : std::nullopt; }

}  // namespace

Result<std::vector<std::string>> get_available_domains() {
  return distinct([](const LogEntry& e) -> Name { return log_domain_name(e.domain); });
}

Result<std::vector<std::string>> get_available_modules(const std::string& domain) {
  return distinct([&](const LogEntry& e) -> Name {
    if (log_domain_name(e.scope.domain) != domain) return std::nullopt;
    return present(e.scope.module);
  });
}

Result<std::vector<std::string>> get_available_files(const std::string& domain, const std::string& module) {
  return distinct([&](const LogEntry& e) -> Name {
    // An absent module is unequal to any text, even an empty one, so entries without a module are
    // skipped here.
    if (log_domain_name(e.scope.domain) != domain || e.scope.module != module) return std::nullopt;
    return present(e.scope.file);
  });
}

Result<std::vector<std::string>> get_available_functions(const std::string& domain, const std::string& module,
                                                         const std::string& file) {
  // Matches all the outer levels, so files of the same name in two modules keep their functions
  // apart.
  return distinct([&](const LogEntry& e) -> Name {
    if (log_domain_name(e.scope.domain) != domain || e.scope.module != module || e.scope.file != file)
      return std::nullopt;
    return present(e.scope.function);
  });
}

}  // namespace halvo::log
