#pragma once
// Binds the code-quality commands.
#include <memory>

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::code_quality {

class CodeQualityService;

// Binds the commands to `service` (when none is given, one made from `outside` on the
// first call). The runs go to the blocking workers: they wait for child processes.
void register_code_quality_commands(shell::Dispatcher& dispatcher, const Outside& outside,
                                    std::shared_ptr<CodeQualityService> service = nullptr);

}  // namespace halvo::code_quality
