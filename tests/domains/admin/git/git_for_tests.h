#pragma once
// git configs for tests: the real parts as the application has them, or a
// runner (and settings) of the test's own in their place.
#include <optional>
#include <string>

#include "domains/admin/git/shared/git_runner.h"
#include "platform/env/settings.h"
#include "platform/process/process.h"

namespace halvo::test {

// The system's runner and the process environment; in `folder` when given.
inline git::SharedGitConfig real_git(std::optional<std::string> folder = std::nullopt) {
  return {.repository_path = std::move(folder), .runner = process::system_runner(), .settings = env::process_settings()};
}

// git through `runner`, reading `settings`; in `folder` when given.
inline git::SharedGitConfig git_through(process::Runner& runner, std::optional<std::string> folder = std::nullopt,
                                        const env::Settings& settings = env::process_settings()) {
  return {.repository_path = std::move(folder), .runner = runner, .settings = settings};
}

}  // namespace halvo::test
