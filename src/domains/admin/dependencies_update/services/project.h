#pragma once
// Where the developed project's manifests are, and how its tools run: every
// child by argv (never through a shell), with its output captured and a time
// limit, in the folder of the manifest it works on.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}
namespace halvo::env {
class Settings;
}

namespace halvo::dependencies_update {

enum class Manifest { package_json, cargo_toml };

// The first of "package.json", "../package.json", "../../package.json",
// "src/package.json" (for Cargo: "Cargo.toml", ..., "src-vessa/Cargo.toml")
// whose status can be read, relative to the working folder.
std::optional<std::filesystem::path> find_manifest(Manifest kind);
// "package.json not found in current directory or parent directories" and the Cargo form.
std::string manifest_missing_text(Manifest kind);
// The folder a manifest lies in ("." for one in the working folder).
std::filesystem::path folder_of(const std::filesystem::path& manifest);

// Time limits, settings in seconds: a registry-bound tool (audit, outdated
// listing), HALVO_DEPS_REPORT_TIMEOUT_SECS (300 s), and an install, removal or
// update, HALVO_DEPS_CHANGE_TIMEOUT_SECS (600 s). A version probe or
// configuration read has the short limit of process::probe_time_limit(settings).
std::chrono::milliseconds report_limit(const env::Settings& settings);
std::chrono::milliseconds change_limit(const env::Settings& settings);

// pnpm's own install places outside PATH: $PNPM_HOME/pnpm and
// ~/.local/share/pnpm/pnpm (HOME's), those that exist; both read from `settings`.
std::vector<std::filesystem::path> pnpm_fixed_locations(const env::Settings& settings);

// Runs a program found on PATH through the room's runner, its output settings
// pinned (process::pin_tool_output; for a yarn that is yarn 1 in `cwd`, also
// process::pin_yarn_classic_output, its file in the cache folder). An error
// means it never started.
Result<process::Outcome> run_tool(const Outside& outside, std::string program, std::vector<std::string> args,
                                  const std::filesystem::path& cwd, std::chrono::milliseconds limit);

// Runs a program found on PATH through the room's runner for a local question
// (its version, a configuration value): kept off the network, within the
// probe time limit of the room's settings.
Result<process::Outcome> run_local_tool(const Outside& outside, std::string program, std::vector<std::string> args,
                                        const std::filesystem::path& cwd);

}  // namespace halvo::dependencies_update
