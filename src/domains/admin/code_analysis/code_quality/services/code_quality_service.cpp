#include "domains/admin/code_analysis/code_quality/services/code_quality_service.h"
#include "support/sync/mutex.h"

#include <mutex>

#include "platform/shell/spread.h"

namespace halvo::code_quality {

CodeQualityService::CodeQualityService(const Outside& outside)
    : CodeQualityService(std::make_shared<const BackendAnalyzer>(outside),
                         std::make_shared<const FrontendAnalyzer>(outside)) {}

CodeQualityService::CodeQualityService(std::shared_ptr<const BackendAnalyzer> backend,
                                       std::shared_ptr<const FrontendAnalyzer> frontend)
    : backend_(std::move(backend)), frontend_(std::move(frontend)), config_(default_parser_config()) {}

// Three facts, each probed once, the three at once: the probes wait for their children
// (npx alone takes about a second to start), not for each other.
ToolAvailability CodeQualityService::check_tool_availability() const {
  bool cargo = false, tsc = false, eslint = false;
  shell::spread_over_workers(3, [&](std::size_t i) {
    if (i == 0) cargo = backend_->check_cargo_available();
    else if (i == 1) tsc = frontend_->check_tsc_available();
    else eslint = frontend_->check_eslint_available();
  }, 2);  // waits, not work: as many at once on any number of cores
  ToolAvailability a;
  a.backend_available = cargo;
  a.frontend_available = tsc || eslint;
  a.cargo_path = backend_->cargo_program();
  a.tsc_available = tsc;
  a.eslint_available = eslint;
  return a;
}

ParserConfig CodeQualityService::read_parser_config() const {
  sync::ReaderLock lock(config_lock_);
  return config_;
}

void CodeQualityService::replace_parser_config(ParserConfig config) {
  sync::WriterLock lock(config_lock_);
  config_ = std::move(config);
}

}  // namespace halvo::code_quality
