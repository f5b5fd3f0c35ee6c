#pragma once
// The back-end analyzer: cargo check and cargo clippy in the folder the application was
// started in, started through the room's runner, their output cut into issue tabs.
#include <string>

#include "domains/admin/code_analysis/code_quality/analyzers/tool_runs.h"
#include "domains/admin/code_analysis/code_quality/models/reports.h"
#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "platform/outside/outside.h"

namespace halvo::code_quality {

class BackendAnalyzer {
 public:
  // cargo from the setting CARGO (else "cargo"), the working folder as the project folder.
  explicit BackendAnalyzer(const Outside& outside);
  BackendAnalyzer(const Outside& outside, std::string cargo_program, std::string project_dir);

  const std::string& cargo_program() const { return cargo_program_; }
  const std::string& project_dir() const { return project_dir_; }

  // "cargo --version" in the project folder ended with exit code 0.
  bool check_cargo_available() const;
  Result<BackendAnalysisReport> run_cargo_check() const;
  Result<BackendAnalysisReport> run_cargo_clippy() const;

 private:
  Result<BackendAnalysisReport> run(const char* subcommand, const char* label) const;

  Outside outside_;
  std::string cargo_program_;
  std::string project_dir_;
  WarningParserRegistry registry_;
  FileExtractor file_extractor_;
};

inline BackendAnalyzer new_backend_analyzer(const Outside& outside) { return BackendAnalyzer(outside); }

}  // namespace halvo::code_quality
