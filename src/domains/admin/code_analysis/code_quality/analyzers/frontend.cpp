#include "domains/admin/code_analysis/code_quality/analyzers/frontend.h"

#include <atomic>
#include <chrono>
#include <filesystem>

#include "domains/admin/code_analysis/code_quality/parsers/frontend.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "platform/shell/spread.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::code_quality {
namespace {

std::string parent_folder_text() {
  const std::filesystem::path cwd(working_folder_text());
  const auto parent = cwd.parent_path();
  return text::from_utf8_lossy((parent.empty() ? cwd : parent).string());
}

// What a tool that exited without doing its work said: its first non-blank line.
std::string first_words(const ToolOutput& out) {
  for (const auto* stream : {&out.err, &out.out}) {
    for (auto line : text::lines(*stream)) {
      auto t = trimmed(line);
      if (t.empty()) continue;
      return text::quoted_start(t, 300);
    }
  }
  return "no output";
}

}  // namespace

std::vector<ToolApproach> tool_approaches(const std::string& project_dir, const std::string& tool,
                                          const std::vector<std::string>& trailing) {
  const auto bin = std::filesystem::path(project_dir) / "node_modules" / ".bin";
  std::vector<ToolApproach> list = {
      {"node_modules " + tool, {(bin / tool).string()}},
      {"node_modules " + tool + ".cmd", {(bin / (tool + ".cmd")).string()}},
      {"npx " + tool, {"npx", "--no-install", tool}, true},
      {"npx.cmd " + tool, {"npx.cmd", "--no-install", tool}, true},
      {"local " + tool, {tool}},
      {"pnpm " + tool, {"pnpm", "exec", tool}, true},
      {"pnpm.cmd " + tool, {"pnpm.cmd", "exec", tool}, true},
  };
  for (auto& a : list) a.argv.insert(a.argv.end(), trailing.begin(), trailing.end());
  return list;
}

FrontendAnalyzer::FrontendAnalyzer(const Outside& outside) : FrontendAnalyzer(outside, parent_folder_text()) {}

FrontendAnalyzer::FrontendAnalyzer(const Outside& outside, std::string project_dir)
    : outside_(outside), project_dir_(std::move(project_dir)), registry_(register_warning_parsers()) {}

bool FrontendAnalyzer::check_tsc_available() const { return check_available("tsc"); }

bool FrontendAnalyzer::check_eslint_available() const { return check_available("eslint"); }

// Any way that answers makes the tool available, so the order is the cheapest first: a
// tool started directly answers within its own start, a launcher takes about a second to
// start npm or pnpm before it even looks for the tool.
bool FrontendAnalyzer::check_available(const std::string& tool) const {
  const auto ways = tool_approaches(project_dir_, tool, {"--version"});
  std::vector<const ToolApproach*> launched;
  for (const auto& a : ways) {
    if (a.launcher) launched.push_back(&a);
    else if (probe_tool(outside_, a.argv, project_dir_)) return true;
  }
  std::atomic<bool> found{false};
  shell::spread_over_workers(launched.size(), [&](std::size_t i) {
    if (probe_tool(outside_, launched[i]->argv, project_dir_)) found = true;
  }, launched.size());
  return found;
}

// Plain diagnostics whatever the project's tsconfig says: its "pretty" form (colours and
// code frames) is not the line form the parsers read.
Result<FrontendAnalysisReport> FrontendAnalyzer::run_tsc_check() const {
  return run("tsc", {"--noEmit", "--pretty", "false"});
}

Result<FrontendAnalysisReport> FrontendAnalyzer::run_eslint_check() const {
  return run("eslint", {".", "--format", "json", "--ext", ".ts,.tsx,.js,.jsx"});
}

// The first way that starts and does its work gives the report. A way that cannot be
// started is passed over; so is one that ran but failed without a report of the tool
// (a non-zero exit with only an error message or a stack trace), whose reason is kept:
// when no way works, the run fails with that reason, else with the last start failure.
Result<FrontendAnalysisReport> FrontendAnalyzer::run(const std::string& tool,
                                                             const std::vector<std::string>& trailing) const {
  const auto start = outside_.time().monotonic();
  std::optional<Error> start_error;
  std::optional<Error> run_error;
  for (const auto& a : tool_approaches(project_dir_, tool, trailing)) {
    auto out = run_tool(outside_, a.argv, project_dir_, run_time_limit(outside_.setting()));
    if (!out) {
      start_error = io_error("Failed to run " + a.label + ": " + out.error().text());
      continue;
    }
    auto parsed = tool == "tsc" ? parse_tsc_output(registry_, file_extractor_, out->err, out->out)
                                : parse_eslint_output(registry_, file_extractor_, out->out, out->err);
    if (out->exit_code != 0 && !parsed.tool_report) {
      if (!run_error)
        run_error = io_error("Failed to run " + a.label + ": exit code " + std::to_string(out->exit_code) + ": " +
                             first_words(*out));
      continue;
    }
    FrontendAnalysisReport r;
    r.success = true;
    r.command = a.label;
    r.total_issues = parsed.total_issues;
    r.issue_tabs = std::move(parsed.tabs);
    r.duration_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(outside_.time().monotonic() - start).count());
    return r;
  }
  if (run_error) return std::unexpected(*run_error);
  if (start_error) return std::unexpected(*start_error);
  return std::unexpected(io_error(tool == "tsc" ? "All TypeScript approaches failed" : "All ESLint approaches failed"));
}

}  // namespace halvo::code_quality
