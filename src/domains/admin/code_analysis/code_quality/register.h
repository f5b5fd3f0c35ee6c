#pragma once
// Binds the code-quality commands.
#include <memory>

#include "domains/admin/code_analysis/code_quality/services/code_quality_service.h"
#include "platform/shell/dispatcher.h"
#include "platform/outside/outside.h"

namespace halvo::code_quality {

// Binds the commands to `service` (when none is given, one made from `outside` on the
// first call). The runs go to the blocking workers: they wait for child processes.
void register_code_quality_commands(shell::Dispatcher& dispatcher, const Outside& outside,
                                    std::shared_ptr<CodeQualityService> service = nullptr);

}  // namespace halvo::code_quality
