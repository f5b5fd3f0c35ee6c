#pragma once
// Local questions to the developed project's tools: a version probe, or a
// tool already installed that npx, npm exec or pnpm exec only has to find.
// None of them needs the network; with an unreachable registry npm would
// otherwise retry for a minute before it says no.
#include <chrono>

#include "platform/process/process.h"

namespace halvo::env {
class Settings;
}

namespace halvo::process {

// Sets the environment that keeps npm, npx, pnpm and corepack off the
// network: npm answers from its cache only and looks for no update of
// itself, corepack downloads no package manager.
void keep_package_tools_offline(Command& command);

// The time limit of a version probe, read through `settings` (a room's):
// HALVO_TOOL_PROBE_TIMEOUT_SECS (whole seconds, 1 to 86400), 10 s by default.
std::chrono::milliseconds probe_time_limit(const env::Settings& settings);

}  // namespace halvo::process
