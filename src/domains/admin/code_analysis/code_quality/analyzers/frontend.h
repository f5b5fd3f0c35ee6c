#pragma once
// The front-end analyzer: the type checker and ESLint of the project in the folder above
// the one the application was started in. Each tool is tried through a fixed list of
// ways to start it, the project's own node_modules/.bin first; npx runs only with
// --no-install, so no check ever downloads a package and runs it.
#include <string>
#include <vector>

#include "domains/admin/code_analysis/code_quality/analyzers/tool_runs.h"
#include "domains/admin/code_analysis/code_quality/models/reports.h"
#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "platform/outside/outside.h"

namespace halvo::code_quality {

struct ToolApproach {
  std::string label;              // "node_modules tsc", "npx eslint", ...
  std::vector<std::string> argv;  // program first
  bool launcher = false;          // npx or pnpm starts the tool, after a second of its own start-up
};

// The seven ways of starting `tool` ("tsc" or "eslint") in `project_dir`, in the order
// tried, each with `trailing` appended.
std::vector<ToolApproach> tool_approaches(const std::string& project_dir, const std::string& tool,
                                          const std::vector<std::string>& trailing);

class FrontendAnalyzer {
 public:
  // The parent of the working folder (the folder itself when it has none). The tools start
  // through the room's runner.
  explicit FrontendAnalyzer(const Outside& outside);
  FrontendAnalyzer(const Outside& outside, std::string project_dir);

  const std::string& project_dir() const { return project_dir_; }

  // Whether one of the tool's seven ways answers "--version" with exit code 0. The ways
  // that start the tool itself go first, one after the other; the launchers' ways only
  // when none of those did, all at once.
  bool check_tsc_available() const;
  bool check_eslint_available() const;
  Result<FrontendAnalysisReport> run_tsc_check() const;
  Result<FrontendAnalysisReport> run_eslint_check() const;

 private:
  Result<FrontendAnalysisReport> run(const std::string& tool, const std::vector<std::string>& trailing) const;
  bool check_available(const std::string& tool) const;

  Outside outside_;
  std::string project_dir_;
  FileExtractor file_extractor_;
  WarningParserRegistry registry_;
};

inline FrontendAnalyzer new_frontend_analyzer(const Outside& outside) { return FrontendAnalyzer(outside); }

}  // namespace halvo::code_quality
