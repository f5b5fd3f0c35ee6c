#pragma once
// The one object through which the code-quality commands reach the tools: the two
// analyzers (read only once made) and the parser settings behind a read-write lock that
// is held only to copy or replace them.
#include <memory>

#include "domains/admin/code_analysis/code_quality/analyzers/backend.h"
#include "domains/admin/code_analysis/code_quality/analyzers/frontend.h"
#include "domains/admin/code_analysis/code_quality/models/parser_config.h"
#include "domains/admin/code_analysis/code_quality/models/reports.h"
#include "support/sync/mutex.h"

namespace halvo::code_quality {

class CodeQualityService {
 public:
  // Analyzers from the working folder and the setting CARGO, their tools started through
  // `outside`'s runner; the default parser settings.
  explicit CodeQualityService(const Outside& outside);
  CodeQualityService(std::shared_ptr<const BackendAnalyzer> backend, std::shared_ptr<const FrontendAnalyzer> frontend);

  const BackendAnalyzer& backend() const { return *backend_; }
  const FrontendAnalyzer& frontend() const { return *frontend_; }

  Result<BackendAnalysisReport> run_cargo_check() const { return backend_->run_cargo_check(); }
  Result<BackendAnalysisReport> run_cargo_clippy() const { return backend_->run_cargo_clippy(); }
  Result<FrontendAnalysisReport> run_tsc_check() const { return frontend_->run_tsc_check(); }
  Result<FrontendAnalysisReport> run_eslint_check() const { return frontend_->run_eslint_check(); }
  ToolAvailability check_tool_availability() const;

  ParserConfig read_parser_config() const;
  void replace_parser_config(ParserConfig config);

 private:
  std::shared_ptr<const BackendAnalyzer> backend_;
  std::shared_ptr<const FrontendAnalyzer> frontend_;
  mutable sync::SharedMutex config_lock_;
  ParserConfig config_ HALVO_GUARDED_BY(config_lock_);
};

inline std::shared_ptr<CodeQualityService> new_code_quality_service(const Outside& outside) {
  return std::make_shared<CodeQualityService>(outside);
}

}  // namespace halvo::code_quality
