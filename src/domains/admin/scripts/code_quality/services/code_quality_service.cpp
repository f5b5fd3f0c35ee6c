/*
 * Reports which analysis tools can be used and holds the parser configuration that callers read
 * and replace. The configuration is shared state behind a reader-writer lock, while the
 * availability check goes through the two analyzers and does not touch it.
 */
#include "domains/admin/scripts/code_quality/services/code_quality_service.h"
#include "support/sync/mutex.h"

#include <mutex>

namespace halvo::code_quality {

CodeQualityService::CodeQualityService()
    : CodeQualityService(std::make_shared<const BackendAnalyzer>(), std::make_shared<const FrontendAnalyzer>()) {}

// Neither pointer is checked here or before use, so both must be non-null.
CodeQualityService::CodeQualityService(std::shared_ptr<const BackendAnalyzer> backend,
                                       std::shared_ptr<const FrontendAnalyzer> frontend)
    : backend_(std::move(backend)), frontend_(std::move(frontend)), config_(default_parser_config()) {}

ToolAvailability CodeQualityService::check_tool_availability() const {
  ToolAvailability a;
  a.backend_available = backend_->check_cargo_available();
  // One of the two tools is enough: without tsc but with eslint the frontend still counts as
  // available.
  a.frontend_available = frontend_->check_tsc_available() || frontend_->check_eslint_available();
  a.cargo_path = backend_->cargo_program();
  a.tsc_available = frontend_->check_tsc_available();
  a.eslint_available = frontend_->check_eslint_available();
  return a;
}

ParserConfig CodeQualityService::read_parser_config() const {
  sync::ReaderLock lock(config_lock_);
  // The copy is made before the lock is released, so a caller never sees a half-replaced
  // configuration.
  return config_;
}

void CodeQualityService::replace_parser_config(ParserConfig config) {
  sync::WriterLock lock(config_lock_);
  config_ = std::move(config);
}

}  // namespace halvo::code_quality
