/*
 * Measures source files, grades each one and sums up the run. The workers measure files
 * independently, sharing only the configuration and an import resolver built from the full path
 * list beforehand. What needs more than one file comes after them, in a fixed order: dependents,
 * the sort by risk, the summary, then the project advice, which takes its top files from the head
 * of the sorted list. The grading functions are pure, so the same measures and configuration give
 * the same score, severity and advice.
 */
#include "domains/admin/code_analysis/modularity/handlers/analysis_run.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>

#include "domains/admin/code_analysis/modularity/services/file_metrics.h"
#include "domains/admin/code_analysis/modularity/services/imports.h"
#include "domains/logging/log.h"
#include "platform/files/folder_spread.h"
#include "platform/files/read_file.h"
#include "platform/shell/spread.h"
#include "support/text/text.h"
#include "support/time/format.h"

namespace halvo::modularity {

namespace {

// min(a, 1), taking 1 when a is not a number.
double capped(double a) { return std::isnan(a) ? 1.0 : std::min(a, 1.0); }

// Turns the dependency lists round: when record j depends on a path, each record with that path
// gets j's path as a dependent. Dependencies without a record, such as files left out of the run,
// are passed over. The map's keys are views into the records' own paths, so the records must not
// be moved or resized while it is in use.
void fill_dependents(std::vector<FileModularity>& records) {
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_path;
  for (std::size_t i = 0; i < records.size(); ++i) by_path[records[i].path].push_back(i);
  // Remembers for each record the last j that was added to it, starting from records.size(), a
  // value no j takes. As j only rises, this one number is enough to add j once even if it lists
  // the same file twice.
  std::vector<std::size_t> last_added(records.size(), records.size());
  for (std::size_t j = 0; j < records.size(); ++j)
    for (const auto& dep : records[j].dependencies) {
      auto it = by_path.find(dep);
      if (it == by_path.end()) continue;
      for (auto i : it->second)
        if (i != j && last_added[i] != j) {
          records[i].dependents.push_back(records[j].path);
          last_added[i] = j;
        }
    }
}

// Paths of one folder handed to one worker at a time.
constexpr std::size_t kRunLength = 32;

}  // namespace

Result<std::string> read_modularity_text(const std::string& path) { return files::read_text_file(path); }

// Runs on several workers at once, so it writes only to its own record and takes the resolver and
// configuration as const.
FileModularity measure_file(const std::string& path, std::string_view content, std::size_t index,
                            const ImportResolver& resolver, const ModularityConfig& config) {
  FileModularity f;
  f.path = path;
  f.language = detect_modularity_language(path);
  auto kinds = count_line_kinds(content);
  f.lines = kinds.lines;
  f.code = kinds.code;
  f.comments = kinds.comments;
  f.blank = kinds.blank;
  f.complexity = count_complexity_keywords(content, f.language);
  auto scores = coupling_and_cohesion(content, f.language);
  f.coupling_score = scores.coupling;
  f.cohesion_score = scores.cohesion;
  // Needs the counts and both scores from above, and the severity below needs this score in turn,
  // so these steps cannot change places.
  f.risk_score = risk_score_of(f.lines, f.complexity, f.coupling_score, f.cohesion_score, config);
  f.category = classify_module_path(path, f.language);
  f.severity = severity_of(f.lines, f.risk_score, config.thresholds);
  f.is_priority = is_priority_file(path, config.extensions.priority);
  f.dependencies = resolver.resolve_imports(content, f.language, index);
  f.recommendations =
      modularity_recommendations(f.lines, f.complexity, f.coupling_score, f.cohesion_score, config.thresholds);
  return f;
}

// Weighs four parts and scales the sum by ten. With the built-in configuration, 250 lines,
// complexity 5, coupling 0.4 and cohesion 0.5 give the parts 0.5, 0.5, 0.4 and 0.5; weighted they
// are 0.125 + 0.15 + 0.1 + 0.1 = 0.475, a score of 4.75.
double risk_score_of(std::uint64_t lines, double complexity, double coupling, double cohesion,
                     const ModularityConfig& config) {
  const auto& t = config.thresholds;
  const auto& w = config.risk_weights;
  // Dividing as doubles lets a limit of 0 pass: a positive count gives infinity and 0 over 0 gives
  // NaN, and capped makes 1 of both.
  double size_part = capped(static_cast<double>(lines) / static_cast<double>(t.critical));
  double complexity_part = capped(complexity / static_cast<double>(t.complexity));
  double coupling_part = capped(coupling);
  double cohesion_part = std::max(1.0 - cohesion, 0.0);
  double sum = size_part * w.size + complexity_part * w.complexity + coupling_part * w.coupling +
               cohesion_part * w.cohesion;
  // The floor of 0.1 means that even a file with nothing against it scores 1, not 0.
  return std::max(sum, 0.1) * 10.0;
}

Severity severity_of(std::uint64_t lines, double risk_score, const Thresholds& t) {
  // Tested from the worst level down, with size or score alone being enough. The limits themselves
  // still belong to the level below: under the built-in values 500 lines with a score of 8.0 is
  // High, and 501 lines is Critical.
  if (lines > t.critical || risk_score > t.risk_score_critical) return Severity::Critical;
  if (lines > t.loc || risk_score > t.risk_score_high) return Severity::High;
  if (lines > t.warning || risk_score > t.risk_score_medium) return Severity::Medium;
  return Severity::Low;
}

std::vector<std::string> modularity_recommendations(std::uint64_t lines, double complexity, double coupling,
                                                    double cohesion, const Thresholds& t) {
  std::vector<std::string> out;
  // The four checks are independent, so a file can get none or all of the texts, in this order.
  // They compare the raw measures, not the capped parts of the risk score.
  if (lines > t.critical) out.emplace_back("Split into smaller, focused modules");
  if (complexity > static_cast<double>(t.complexity)) out.emplace_back("Reduce complexity through refactoring");
  if (coupling > t.coupling) out.emplace_back("Reduce coupling with other modules");
  if (cohesion < t.cohesion) out.emplace_back("Improve internal cohesion");
  return out;
}

double debt_factor(double r) {
  // NaN has to be caught here, since every comparison below is false for it and it would end up
  // with the factor 8.
  if (r < 0 || r > 10.0 || std::isnan(r)) return 0;
  if (r <= 3.0) return 0.1;
  if (r <= 6.0) return 0.5;
  if (r <= 8.0) return 2.0;
  return 8.0;
}

ModularitySummary summarize_modularity(const std::vector<FileModularity>& files) {
  ModularitySummary s;
  s.total_files = files.size();
  std::uint64_t critical = 0, high = 0, medium = 0;
  double risk_sum = 0;
  struct Group {
    LanguageSummary summary;
    std::uint64_t critical = 0, high = 0;
  };
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> group_of;
  for (const auto& f : files) {
    if (f.is_priority) s.relevant_loc += f.lines;
    // The size factor grows with the square root of the lines: 100 lines count 1, 400 count 2, and
    // the cap of 5 is reached at 2500. A file of 400 lines with a risk score of 7 thus adds 2 *
    // 2.0 = 4 to the debt; no file adds more than 16.
    double size = std::min(std::sqrt(static_cast<double>(f.lines) / 100.0), 5.0);
    s.technical_debt += std::min(size * debt_factor(f.risk_score), 16.0);
    risk_sum += f.risk_score;
    ++s.file_distribution[f.category];
    critical += f.severity == Severity::Critical;
    high += f.severity == Severity::High;
    medium += f.severity == Severity::Medium;
    // A new language gets the next free index, so the groups stand in order of first appearance.
    // As the run passes its files sorted by risk, the language of the riskiest file comes first.
    auto [it, added] = group_of.try_emplace(f.language, groups.size());
    if (added) groups.push_back(Group{LanguageSummary{.language = f.language}});
    // Taken after the push_back, which may move the groups to new memory and would leave an
    // earlier reference dangling.
    auto& g = groups[it->second];
    ++g.summary.files;
    g.summary.avg_complexity += f.complexity;
    g.summary.avg_coupling += f.coupling_score;
    g.summary.avg_cohesion += f.cohesion_score;
    g.critical += f.severity == Severity::Critical;
    g.high += f.severity == Severity::High;
    if (f.severity == Severity::Medium || f.severity == Severity::Low) ++g.summary.low_risk;
  }
  auto n = static_cast<double>(files.size());
  s.risk_score = files.empty() ? 0.0 : risk_sum / n;
  auto& ra = s.risk_assessment;
  ra.critical_files = critical;
  ra.high_risk_files = high;
  ra.total_risk_score = s.risk_score;
  // Points reached out of the worst case, where all files are critical. Ten files with four High
  // and the rest Low give 12 of 50 points, or 24 percent, which makes the level High without a
  // single critical file.
  double share = files.empty() ? 0.0 : static_cast<double>(5 * critical + 3 * high + medium) / (5.0 * n) * 100.0;
  if (critical > 0 || share > 20)
    ra.level = RiskLevel::High;
  else if (high > 0 || share > 10)
    ra.level = RiskLevel::Medium;
  else
    ra.level = RiskLevel::Low;
  for (auto& g : groups) {
    // Cannot be zero, as a group is created together with its first file.
    auto count = static_cast<double>(g.summary.files);
    g.summary.avg_complexity /= count;
    g.summary.avg_coupling /= count;
    g.summary.avg_cohesion /= count;
    // A weighted figure, not a number of files: two critical files and one high one give 11.
    g.summary.high_risk = 5 * g.critical + g.high;
    s.language_summaries.push_back(std::move(g.summary));
  }
  return s;
}

std::vector<Recommendation> project_recommendations(const std::vector<FileModularity>& files,
                                                    const ModularitySummary& summary) {
  std::vector<Recommendation> out;
  if (summary.risk_assessment.level == RiskLevel::High)
    out.push_back({"CRITICAL", "Immediate refactoring required",
                   fmt::format("{} files exceed safe limits", summary.risk_assessment.critical_files)});
  if (!files.empty()) {
    std::vector<std::string> top;
    // Takes the head of the list as it stands, so the caller must pass the files already sorted by
    // falling risk.
    for (std::size_t i = 0; i < files.size() && i < 3; ++i)
      top.push_back(fmt::format("{} ({} LOC)", files[i].path, files[i].lines));
    out.push_back({"HIGH", "Focus on top risk files", text::join(top, ", ")});
  }
  // The limit is fixed here and repeated in the text below; the coupling threshold of the
  // configuration has no part in it.
  auto coupled = std::count_if(files.begin(), files.end(), [](const auto& f) { return f.coupling_score > 0.8; });
  if (coupled > 0)
    out.push_back({"MEDIUM", "Reduce coupling in files", fmt::format("{} files have high coupling (>80%)", coupled)});
  return out;
}

ModularityResult analyze_modularity_files(std::vector<std::string> files, ModularityConfig config,
                                          const time::Clock& clock) {
  auto started = clock.monotonic();
  ModularityResult result;
  ImportResolver resolver(files);
  // Each file read and measured on the workers; the records, and the log
  // lines of the files left out, then follow the list's order.
  std::vector<std::optional<FileModularity>> measured(files.size());
  // Both lists have their full size before the workers start, and the work on file i touches only
  // slot i, so no lock is needed. Each file ends with either a record or a reason.
  std::vector<std::string> reasons(files.size());
  files::read_in_folder_runs(files, kRunLength, [&](std::size_t i, files::FolderReader& folder, std::string_view name,
                                                    std::string& bytes) {
    const auto& path = files[i];
    std::optional<std::string> careful;
    std::string_view content;
    // When the quick read fails, the file is tried again the careful way, which either delivers
    // the text or the reason for the skip. Bytes that were read but are not UTF-8 are not tried
    // again.
    if (folder.read(name, bytes)) {
      if (!text::is_valid_utf8(bytes)) {
        reasons[i] = "stream did not contain valid UTF-8";
        return;
      }
      content = bytes;
    } else {
      auto read = read_modularity_text(path);
      if (!read) {
        reasons[i] = std::move(read.error()).text();
        return;
      }
      // `careful` owns the text that `content` only views, so it is declared outside this branch
      // to live until measure_file is done.
      careful = std::move(*read);
      content = *careful;
    }
    measured[i] = measure_file(path, content, i, resolver, config);
  });
  result.files.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (measured[i]) {
      result.files.push_back(std::move(*measured[i]));
      continue;
    }
    log::warn("admin", fmt::format("Modularity: skipped {}: {}", files[i], reasons[i]));
    result.skipped.push_back({files[i], std::move(reasons[i])});
  }
  // Dependents are stored as paths, not positions, so the sort that follows can reorder the
  // records without spoiling them.
  fill_dependents(result.files);
  // The stable sort keeps files with equal scores in the order of the input list, so the output
  // order does not depend on the workers' timing.
  std::stable_sort(result.files.begin(), result.files.end(),
                   [](const auto& x, const auto& y) { return x.risk_score > y.risk_score; });
  result.summary = summarize_modularity(result.files);
  result.recommendations = project_recommendations(result.files, result.summary);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic() - started);
  // The configuration is moved away only here, after the workers that read it by reference have
  // finished.
  result.metadata = {time::to_rfc3339(clock.now()), static_cast<std::uint64_t>(elapsed.count()), "2.0.0",
                     std::move(config)};
  return result;
}

}  // namespace halvo::modularity
