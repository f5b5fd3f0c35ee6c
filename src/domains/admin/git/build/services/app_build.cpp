/*
 * Makes sure a bundle exists before later steps use it. find_build_artifacts looks for known
 * output folders and, if there are none and the configuration allows it, hands over to
 * run_app_build. That tries the front-end commands one after another and then runs the bundler,
 * whose result alone decides success. All children run through the Outside's runner and block the
 * caller until they end or hit their time limit.
 */
#include "domains/admin/git/build/services/app_build.h"

#include <array>
#include <filesystem>
#include <string_view>

#include "domains/admin/git/build/platform.h"
#include "domains/admin/git/build/signing/bundler_signing.h"
#include "platform/outside/outside.h"
#include "platform/process/process.h"
#include "platform/process/tool_output.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::build {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBuildHint = " (Run 'cargo vessa build' first or enable auto_build)";

// A lookup error, such as a folder that may not be searched, counts as not existing instead of
// throwing.
bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

struct FrontEndCandidate {
  std::string_view program;
  std::vector<std::string> args;
};

// Each package manager in every form the platform has (NAME, NAME.cmd).
std::vector<process::Command> front_end_commands(const Platform& platform, const env::Settings& settings) {
  // The order is the preference: pnpm itself, pnpm through npx, then npm and yarn. With the ".cmd"
  // forms this makes eight commands to try, without them four.
  const std::array<FrontEndCandidate, 4> candidates{{
      {"pnpm", {"run", "build:web"}},
      {"npx", {"pnpm", "run", "build:web"}},
      {"npm", {"run", "build:web"}},
      {"yarn", {"build:web"}},
  }};
  auto path = settings.get("PATH");
  // A PATH that is unset or not valid UTF-8 counts as empty, which leaves only the platform's tool
  // folders on the search path.
  const std::string search = platform.search_path(path && text::is_valid_utf8(*path) ? *path : std::string());
  std::vector<process::Command> commands;
  for (const auto& c : candidates)
    for (auto& program : platform.program_forms(c.program))
      commands.push_back({.program = std::move(program),
                          .args = c.args,
                          .env_set = {{"PATH", search}},
                          .timeout = kFrontEndBuildLimit});
  return commands;
}

}  // namespace

Status find_build_artifacts(const BuildConfig& config, const Outside& outside) {
  const fs::path bundle(config.bundle_dir);
  if (!entry_exists(bundle)) {
    if (config.auto_build) return run_app_build(outside);
    return fail("Vessa bundle directory does not exist: " + text::quoted_start(config.bundle_dir) +
                std::string(kBuildHint));
  }
  // One of these folders is enough, and its contents are not looked at, so an empty "nsis" folder
  // also prevents a build.
  for (std::string_view kind : {"nsis", "msi", "deb", "dmg", "app"})
    if (entry_exists(bundle / kind)) return {};
  if (config.auto_build) return run_app_build(outside);
  return fail("No build artifacts found in " + text::quoted_start(config.bundle_dir) + std::string(kBuildHint));
}

// The time limits apply per child and add up: four front-end commands that each run out their 20
// minutes, followed by a 60 minute bundler run, take 140 minutes.
Status run_app_build(const Outside& outside) {
  auto& runner = outside.runner();
  // The first front-end build that succeeds ends the search; when none does,
  // the bundler's own run decides.
  for (auto command : front_end_commands(current_platform(outside.setting()), outside.setting())) {
    process::pin_tool_output(command);
    auto ran = runner.run(command);
    // A program that could not be started and one that ended with an error are treated alike: the
    // next candidate is tried and the failure is not reported.
    if (ran && ran->success()) break;
  }
  // The signing variables are set on this command alone, so the package managers above, and the
  // scripts they run, are not handed them.
  process::Command bundle{
      .program = "cargo", .args = {"vessa", "build"}, .env_set = bundler_signing_variables(), .timeout = kBundlerLimit};
  process::pin_tool_output(bundle);
  auto bundler = runner.run(bundle);
  if (!bundler) return fail(bundler.error().context("Failed to start cargo vessa build: "));
  // Tested before success() so that a run cut off by the limit is reported as such, not with
  // whatever it had written to its error output.
  if (bundler->timed_out)
    return fail("Vessa build failed: no result after " + std::to_string(kBundlerLimit.count()) + " minutes");
  if (!bundler->success()) return fail("Vessa build failed: " + process::tool_text(bundler->err));
  return {};
}

}  // namespace halvo::build
