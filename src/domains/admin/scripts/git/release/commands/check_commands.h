#pragma once
// The commands of the pre-release checks: one per standard check, a check by
// name, the run of all checks, the summary sink and the changelog path probe.
#include "platform/shell/dispatcher.h"

namespace halvo::release {

void bind_check_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::release
