#pragma once
// Runs one test command of the developed project: argv only, RUSTFLAGS set
// to "-Awarnings" for the child, an optional working folder (relative to the
// current one), both output streams captured whole, and a time limit after
// which the child's whole process group is killed.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::release {

// Fails when the child could not be started; a non-zero exit or a time-out
// is an outcome.
Result<process::Outcome> run_test_command(const Outside& outside, const std::string& program, std::vector<std::string> args,
                                          const std::optional<std::string>& working_dir,
                                          std::chrono::milliseconds limit);

}  // namespace halvo::release
