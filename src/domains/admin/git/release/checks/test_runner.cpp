/*
 * Turns a program, its arguments and an optional folder into a process::Command, logs how it is
 * set up and hands it to the runner of `outside`. The outcome or error goes back to the caller
 * unjudged.
 */
#include "domains/admin/git/release/checks/test_runner.h"

#include <filesystem>

#include "domains/logging/log.h"
#include "platform/process/tool_output.h"
#include "support/text/text.h"
#include "platform/outside/outside.h"

namespace halvo::release {

Result<process::Outcome> run_test_command(const Outside& outside, const std::string& program, std::vector<std::string> args,
                                          const std::optional<std::string>& working_dir,
                                          std::chrono::milliseconds limit) {
  const log::Origin origin{.module = "release-validation"};
  process::Command command{.program = program, .args = std::move(args)};
  // Makes rustc allow warnings, which keeps them from filling the captured output.
  command.env_set["RUSTFLAGS"] = "-Awarnings";
  command.timeout = limit;
  process::pin_tool_output(command);
  log::debug("admin", origin, "Set RUSTFLAGS=-Awarnings to suppress warnings");
  if (working_dir) {
    command.cwd = *working_dir;
    log::debug("admin", origin, "Setting working directory to: " + *working_dir);
  } else {
    log::debug("admin", origin, "Using current working directory");
  }
  // Read for the log alone: if the lookup fails, the entry is skipped and the command still runs.
  // It shows this process's directory, not `command.cwd`.
  std::error_code ec;
  auto here = std::filesystem::current_path(ec);
  if (!ec) log::debug("admin", origin, "Current working directory: " + text::from_utf8_lossy(here.string()));
  return outside.runner().run(command);
}

}  // namespace halvo::release
