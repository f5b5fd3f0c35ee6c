#include "domains/admin/code_analysis/code_scalability/analysis/analysis_run.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "domains/admin/code_analysis/code_scalability/analysis/code_measures.h"
#include "domains/admin/code_analysis/code_scalability/analysis/file_collection.h"
#include "domains/admin/code_analysis/code_scalability/analysis/function_pool.h"
#include "domains/admin/code_analysis/code_scalability/analysis/function_scanner.h"
#include "domains/admin/code_analysis/code_scalability/analysis/pattern_detectors.h"
#include "domains/admin/code_analysis/code_scalability/analysis/progress_event.h"
#include "domains/admin/code_analysis/code_scalability/analysis/recommendations.h"
#include "platform/files/read_file.h"
#include "platform/shell/events.h"
#include "platform/shell/spread.h"
#include "platform/shell/spread_in_order.h"
#include "support/result.h"
#include "support/text/text.h"
#include "support/time/clock.h"
#include "support/time/format.h"

namespace halvo::code_scalability {
namespace {

using Steady = std::chrono::steady_clock;  // the clock's monotonic time points
// How many files taken up wait before their comparisons, so that the workers have
// measured their first pairs by then.
constexpr std::size_t kCompareLag = 16;

struct Progress {
  std::string_view status;
  std::string message;
  std::uint64_t processed = 0;
  double percentage = 0.0;
  std::uint64_t remaining = 0;
  std::string_view method;
  std::string_view file;
};

struct Interim {
  std::size_t duplicates = 0, patterns = 0, issues = 0;
};

void send(const time::Clock& clock, const Progress& p, std::size_t total, const Interim& found) {
  const std::string timestamp = time::to_rfc3339_z(clock.now(), time::Fraction::Micros);
  shell::emit(kProgressEvent, progress_event_text({.status = p.status,
                                                   .message = p.message,
                                                   .files_processed = p.processed,
                                                   .total_files = total,
                                                   .percentage = p.percentage,
                                                   .estimated_time_remaining = p.remaining,
                                                   .current_method = p.method,
                                                   .current_file = p.file,
                                                   .duplicates_found = found.duplicates,
                                                   .patterns_found = found.patterns,
                                                   .issues_found = found.issues,
                                                   .timestamp = timestamp}));
}

double percent(std::size_t done, std::size_t total) {
  return total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total) * 100.0;
}

// Whole seconds still to go, judged by the share of files done so far.
std::uint64_t estimate(const time::Clock& clock, std::size_t done, std::size_t total, Steady::time_point started) {
  const double r = static_cast<double>(done) / static_cast<double>(total);
  if (!(r > 0.0)) return 0;
  const auto s =
      static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(clock.monotonic() - started).count());
  const double left = s / r - s;
  return left > 0.0 ? static_cast<std::uint64_t>(left) : 0;
}

Result<std::string> read_text(const std::string& path) {
  HALVO_ASSIGN_OR_RETURN(auto bytes, files::read_file_bytes(path));
  if (!text::is_valid_utf8(bytes)) return fail("stream did not contain valid UTF-8");
  return bytes;
}

// What the detectors found in one file, made before the file's turn comes: one step per
// method that ran, in the request's order. The function scan runs once per file; the
// cross-file comparison of its functions waits for the file's turn.
struct FileFindings {
  struct Step {
    AnalysisMethod method = AnalysisMethod::Regex;
    std::vector<DuplicateFunction> duplicates;
    std::vector<SimilarPattern> patterns;
    std::vector<std::string> findings;
  };
  std::optional<std::string> read_error;
  std::vector<FoundFunction> functions;
  std::vector<Step> steps;
  CodeMeasures measures;
};

// One entry of the duplicate list while the files are taken up.
struct Place {
  static constexpr std::uint32_t kScan = UINT32_MAX;
  std::uint32_t list = kScan;  // a fuzzy list, or kScan: `at` is a function's handle
  std::size_t at = 0;
};

FileFindings find_in_file(const time::Clock& clock, const std::string& path, const ScalabilityRequest& request,
                          const RunRoad& road) {
  FileFindings out;
  auto text = read_text(path);
  if (!text) {
    out.read_error = std::move(text.error()).text();
    return out;
  }
  const auto file_started = clock.monotonic();
  bool scanned = false;
  auto scan = [&] {
    if (!scanned) out.functions = scan_functions(*text);
    scanned = true;
  };
  for (AnalysisMethod method : request.analysis_methods) {
    if (clock.monotonic() - file_started > road.file_budget) break;
    FileFindings::Step step{.method = method};
    switch (method) {
      case AnalysisMethod::Regex:
        scan();
        break;
      case AnalysisMethod::Fuzzy:
        scan();
        step.duplicates = find_duplicate_functions(clock, out.functions, path, request.similarity_threshold,
                                                   road.search_budget, road.measure);
        break;
      case AnalysisMethod::Ast:
        step.patterns = detect_control_flow_patterns(*text, path);
        break;
      case AnalysisMethod::Semantic:
        step.patterns = detect_error_async_patterns(*text, path);
        break;
      case AnalysisMethod::Structural:
        step.findings = detect_long_functions(*text);
        break;
    }
    out.steps.push_back(std::move(step));
  }
  // The file is measured from the text already read.
  out.measures = measure_code(*text);
  return out;
}

}  // namespace

Result<ScalabilityFindings> find_scalability_findings(const time::Clock& clock, const ScalabilityRequest& request,
                                                      const CancelSlot& cancel, RunRoad road) {
  const auto started = clock.monotonic();
  HALVO_ASSIGN_OR_RETURN(auto collected, collect_scalability_files(request));
  const std::vector<std::string>& files = collected;
  const std::size_t total = files.size();

  // The duplicate list in the order its entries were found: records of the
  // fuzzy search, kept in the lists the files' searches made, and places of the
  // function scan, which count only if their function turns out to be alike another.
  std::vector<Place> duplicate_places;
  std::vector<std::vector<DuplicateFunction>> fuzzy_lists;
  std::size_t fuzzy_records = 0;
  // The workers measure its pair jobs in place.
  FunctionPool pool(clock, request.similarity_threshold, road.measure);
  std::vector<SimilarPattern> patterns;
  std::vector<std::string> findings;
  ComplexityMetrics metrics;
  std::uint64_t total_lines = 0;
  auto interim = [&] { return Interim{fuzzy_records + pool.duplicate_places(), patterns.size(), findings.size()}; };

  send(clock, {.status = "Started", .message = fmt::format("Starting analysis of {} files", total), .method = "Initializing"},
       total, interim());

  // Files are read and searched ahead on the blocking workers; each is taken up here in
  // collection order, where its functions enter the pool, and compared a few files later,
  // when the workers have measured the first pairs of its new bodies. Its events go out
  // then, in the same order.
  std::vector<FileFindings> ahead(total);
  std::vector<std::optional<std::vector<std::size_t>>> entered(total);  // pool handles of the scan
  std::deque<std::size_t> waiting;  // files taken up, not yet compared
  const std::size_t lag = road.alone ? 0 : kCompareLag;
  auto make = [&](std::size_t i) {
    ahead[i] = find_in_file(clock, files[i], request, road);
    if (!road.alone) pool.measure_pending_pairs();
  };
  bool cancelled = false;
  auto finish = [&](std::size_t i) {
    const std::string& path = files[i];
    if (cancel.stop_requested()) {
      send(clock, {.status = "Cancelled",
            .message = "Analysis was cancelled by user",
            .processed = i,
            .percentage = percent(i, total),
            .method = "Cancelled"},
           total, interim());
      cancelled = true;
      return false;
    }
    FileFindings file = std::move(ahead[i]);
    ahead[i] = FileFindings{};
    if (file.read_error) {
      send(clock, {.status = "Error",
            .message = fmt::format("Failed to read file {}: {}", path, *file.read_error),
            .processed = i,
            .percentage = percent(i, total),
            .method = "Error",
            .file = path},
           total, interim());
      return true;
    }
    send(clock, {.status = "InProgress",
          .message = fmt::format("Analyzing file {}/{}", i + 1, total),
          .processed = i,
          .percentage = percent(i, total),
          .method = "Starting",
          .file = path},
         total, interim());

    bool compared = false;
    for (auto& step : file.steps) {
      switch (step.method) {
        case AnalysisMethod::Regex:
          if (compared) {
            pool.add_again(*entered[i]);
          } else {
            pool.compare_file(*entered[i], road.search_budget);
            compared = true;
          }
          for (std::size_t h : *entered[i]) duplicate_places.push_back({.at = h});
          break;
        case AnalysisMethod::Fuzzy:
          if (step.duplicates.empty()) break;
          for (std::size_t k = 0; k < step.duplicates.size(); ++k)
            duplicate_places.push_back({.list = static_cast<std::uint32_t>(fuzzy_lists.size()), .at = k});
          fuzzy_records += step.duplicates.size();
          fuzzy_lists.push_back(std::move(step.duplicates));
          break;
        case AnalysisMethod::Ast:
        case AnalysisMethod::Semantic:
          for (auto& p : step.patterns) patterns.push_back(std::move(p));
          break;
        case AnalysisMethod::Structural:
          for (auto& f : step.findings) findings.push_back(std::move(f));
          break;
      }
    }

    metrics.cyclomatic_complexity[path] = file.measures.decision_points;
    metrics.nesting_depth[path] = file.measures.max_nesting;
    total_lines += file.measures.lines;

    send(clock, {.status = "InProgress",
          .message = fmt::format("Analyzed {}/{} files", i + 1, total),
          .processed = i + 1,
          .percentage = percent(i + 1, total),
          .remaining = estimate(clock, i + 1, total, started),
          .method = "Analyzing",
          .file = path},
         total, interim());
    return true;
  };
  // False once a stop request has ended the run.
  auto finish_waiting = [&](std::size_t keep) {
    while (waiting.size() > keep) {
      if (!finish(waiting.front())) return false;
      waiting.pop_front();
    }
    return true;
  };
  auto take = [&](std::size_t i) {
    FileFindings& file = ahead[i];
    const bool scanned = std::any_of(file.steps.begin(), file.steps.end(),
                                     [](const FileFindings::Step& s) { return s.method == AnalysisMethod::Regex; });
    if (!file.read_error && scanned) entered[i] = pool.enter_file(files[i], std::move(file.functions));
    waiting.push_back(i);
    return finish_waiting(lag);
  };
  if (road.alone) {
    for (std::size_t i = 0; i < total; ++i) {
      make(i);
      if (!take(i)) break;
    }
    if (!cancelled) finish_waiting(0);
  } else {
    // Beside the files' readers, workers of their own measure the pair jobs as they are
    // set out, until every file is compared.
    shell::run_with_helpers(
        [&] {
          struct Closing {
            FunctionPool& pool;
            ~Closing() { pool.close_jobs(); }
          } closing{pool};
          shell::spread_in_order(total, make, take);
          if (!cancelled) finish_waiting(0);
        },
        [&] { pool.measure_until_closed(); });
  }
  if (cancelled) return fail("Analysis was cancelled");

  // The records are made in stretches of places on the workers, each into its own room
  // of the list; a stretch's room begins where the duplicates of the stretches before end.
  // Alone, the run makes them in one stretch.
  const std::size_t stretch = road.alone ? std::max<std::size_t>(1, duplicate_places.size()) : 512;
  const std::size_t stretches = (duplicate_places.size() + stretch - 1) / stretch;
  std::vector<std::size_t> room(stretches + 1, 0);
  for (std::size_t p = 0; p < duplicate_places.size(); ++p) {
    const Place& place = duplicate_places[p];
    if (place.list != Place::kScan || pool.is_duplicate(place.at)) ++room[p / stretch + 1];
  }
  for (std::size_t k = 0; k < stretches; ++k) room[k + 1] += room[k];
  std::vector<DuplicateFunction> duplicates;
  duplicates.reserve(room[stretches]);
  duplicates.resize(room[stretches]);
  shell::spread_over_workers(stretches, [&](std::size_t k) {
    std::size_t out = room[k];
    for (std::size_t p = k * stretch; p < std::min(duplicate_places.size(), (k + 1) * stretch); ++p) {
      const Place& place = duplicate_places[p];
      if (place.list != Place::kScan) {
        duplicates[out++] = std::move(fuzzy_lists[place.list][place.at]);
      } else if (pool.is_duplicate(place.at)) {
        duplicates[out++] = pool.record(place.at);
      }
    }
  });
  // No files: no duplication, rather than 0/0.
  metrics.duplication_percentage =
      total == 0 ? 0.0 : static_cast<double>(duplicates.size()) / static_cast<double>(total) * 100.0;

  const Interim found = interim();
  ScalabilityFindings out;
  ScalabilityResult& result = out.result;
  result.metadata.duration =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(clock.monotonic() - started).count());
  result.metadata.timestamp = time::to_rfc3339_z(clock.now(), time::Fraction::Micros);
  result.metadata.total_files = total;
  result.metadata.total_lines = total_lines;
  for (AnalysisMethod m : request.analysis_methods) result.metadata.methods_used.emplace_back(method_name(m));
  result.duplicate_functions = std::move(duplicates);
  result.similar_patterns = std::move(patterns);
  result.complexity_metrics = std::move(metrics);
  out.structural = std::move(findings);

  send(clock, {.status = "Completed",
        .message = "Analysis completed successfully",
        .processed = total,
        .percentage = 100.0,
        .method = "Completed"},
       total, found);
  return out;
}

void add_scalability_advice(ScalabilityFindings& found) {
  ScalabilityResult& r = found.result;
  r.recommendations = build_scalability_recommendations(r.duplicate_functions, r.similar_patterns, found.structural,
                                                        r.complexity_metrics);
  r.refactoring_opportunities =
      build_refactoring_opportunities(r.duplicate_functions, r.similar_patterns, r.complexity_metrics);
}

Result<ScalabilityResult> run_scalability_analysis(const time::Clock& clock, const ScalabilityRequest& request,
                                                   const CancelSlot& cancel, RunRoad road) {
  HALVO_ASSIGN_OR_RETURN(auto found, find_scalability_findings(clock, request, cancel, road));
  add_scalability_advice(found);
  return std::move(found.result);
}

}  // namespace halvo::code_scalability
