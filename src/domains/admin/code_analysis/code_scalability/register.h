#pragma once
// Binds the code-scalability commands: the analysis, file-count and stop
// commands, the configuration commands, the exports and the report.

namespace halvo {
struct Outside;
}
namespace halvo::shell {
class Dispatcher;
}

namespace halvo::code_scalability {

void register_scalability_commands(shell::Dispatcher& dispatcher, const Outside& outside);

}  // namespace halvo::code_scalability
