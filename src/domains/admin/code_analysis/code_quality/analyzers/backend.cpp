/*
 * Runs a cargo subcommand in the project folder and turns its output into a report. Both public
 * runs go through run(), which differs only in subcommand and label. The program, folder and
 * parser registry are fixed at construction.
 */
#include "domains/admin/code_analysis/code_quality/analyzers/backend.h"

#include <chrono>

#include "domains/admin/code_analysis/code_quality/parsers/backend.h"
#include "platform/env/settings.h"
#include "support/text/text.h"

namespace halvo::code_quality {
namespace {

// A missing CARGO, or one that is not valid UTF-8, falls back to the plain name "cargo".
std::string cargo_from_settings(const env::Settings& settings) {
  auto v = settings.get("CARGO");
  if (!v || !text::is_valid_utf8(*v)) return "cargo";
  return *v;
}

}  // namespace

BackendAnalyzer::BackendAnalyzer(const Outside& outside)
    : BackendAnalyzer(outside, cargo_from_settings(outside.setting()), working_folder_text()) {}

BackendAnalyzer::BackendAnalyzer(const Outside& outside, std::string cargo_program, std::string project_dir)
    : outside_(outside),
      cargo_program_(std::move(cargo_program)),
      project_dir_(std::move(project_dir)),
      registry_(register_warning_parsers()) {}

bool BackendAnalyzer::check_cargo_available() const {
  return probe_tool(outside_, {cargo_program_, "--version"}, project_dir_);
}

Result<BackendAnalysisReport> BackendAnalyzer::run_cargo_check() const { return run("check", "cargo-check"); }

Result<BackendAnalysisReport> BackendAnalyzer::run_cargo_clippy() const {
  return run("clippy", "cargo-clippy");
}

Result<BackendAnalysisReport> BackendAnalyzer::run(const char* subcommand, const char* label) const {
  const auto start = outside_.time().monotonic();
  auto out = run_tool(outside_, {cargo_program_, subcommand}, project_dir_, run_time_limit(outside_.setting()));
  // Only a run without an exit code, such as a failed start or a timeout, is an error here. A
  // non-zero exit still gives a report, with success false.
  if (!out) return std::unexpected(io_error(std::string("Failed to run cargo ") + subcommand + ": " + out.error().text()));

  auto parsed = parse_backend_output(registry_, file_extractor_, out->err, out->out);
  BackendAnalysisReport r;
  r.success = out->exit_code == 0;
  r.command = label;
  r.total_warnings = parsed.total_warnings;
  r.total_errors = parsed.total_errors;
  r.auto_fixable = parsed.auto_fixable;
  r.warning_tabs = std::move(parsed.tabs);
  for (const auto& t : r.warning_tabs) r.other_warnings = r.other_warnings || t.id == "others";
  // The error stream is moved only now, after the parser has read it.
  if (out->exit_code != 0) r.error = std::move(out->err);
  // Measured on the monotonic clock, so a change of the system time does not distort it; parsing
  // is included.
  r.duration_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(outside_.time().monotonic() - start).count());
  return r;
}

}  // namespace halvo::code_quality
