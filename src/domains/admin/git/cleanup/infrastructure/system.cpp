/*
 * Collects facts about the machine by combining what was fixed at compile time, the current
 * directory and the output of small version commands. Each command runs as a child process with a
 * time and an output limit; git goes through the shared git runner, the others through the process
 * runner. A tool that does not answer leaves its field empty, whereas a problem with the current
 * directory fails the whole probe.
 */
#include "domains/admin/git/cleanup/infrastructure/system.h"

#include "platform/outside/outside.h"

#include <chrono>
#include <filesystem>

#include "domains/admin/git/shared/git_runner.h"
#include "support/text/text.h"

namespace halvo::cleanup {
namespace {

namespace fs = std::filesystem;

// A probe that hangs must not hold the command.
constexpr std::chrono::seconds kProbeTimeLimit{10};

// A program other than git, as it is.
Result<process::Outcome> probe_program(process::Runner& runner, std::string program, std::vector<std::string> args) {
  process::Command c{.program = std::move(program), .args = std::move(args)};
  c.timeout = kProbeTimeLimit;
  c.output_limit = 1 << 20;
  return runner.run(c);
}

// What a program that ran with success wrote on its standard output: git
// runs as every git child does (git::run_git); other programs as they are.
std::optional<std::string> probe(const Outside& outside, std::string program, std::vector<std::string> args) {
  if (program == "git") {
    // The output is left untrimmed and undecoded, so tool_version gets raw text from git as from
    // other programs and does the UTF-8 check and the trimming itself.
    auto out = git::run_git(git::git_config(outside), args,
                            {.trimmed = false, .decoded = false,
                             .current_folder = git::GitRunOptions::CurrentFolder::inherited,
                             .time_limit = kProbeTimeLimit, .output_limit = 1 << 20});
    if (!out) return std::nullopt;
    return std::move(*out);
  }
  auto run = probe_program(outside.runner(), std::move(program), std::move(args));
  if (!run || !run->success()) return std::nullopt;
  return std::move(run->out);
}

}  // namespace

std::string_view os_name() {
#if defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "macos";
#elif defined(_WIN32)
  return "windows";
#elif defined(__FreeBSD__)
  return "freebsd";
#else
  return "unknown";
#endif
}

std::string_view arch_name() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  // Only 64-bit RISC-V is named; a 32-bit build falls through to "unknown".
  return "riscv64";
#else
  return "unknown";
#endif
}

std::string os_version(process::Runner& runner) {
  auto run = probe_program(runner, "uname", {"-sr"});
  if (!run) return "Unknown";
  const std::string out = text::from_utf8_lossy(run->out);
  if (out.empty()) return "Unknown";
  // line is a view into out, so the result is copied into a new string on return. "Linux 6.1.0\n"
  // becomes "Linux 6.1.0"; a carriage return is dropped only when a line feed follows it.
  std::string_view line = out;
  if (auto nl = line.find('\n'); nl != std::string_view::npos) {
    line = line.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return std::string(line);
}

std::optional<std::string> tool_version(const Outside& outside, const std::string& program) {
  auto out = probe(outside, program, {"--version"});
  // One invalid byte discards the whole answer; nothing is replaced, unlike in os_version.
  if (!out || !text::is_valid_utf8(*out)) return std::nullopt;
  return std::string(text::trim(*out));
}

Result<SystemInfo> get_system_info(const Outside& outside) {
  auto& runner = outside.runner();
  SystemInfo info;
  info.os = os_name();
  info.arch = arch_name();
  info.version = os_version(runner);
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (ec) return fail("Failed to get current directory: " + ec.message());
  info.current_dir = text::from_utf8_lossy(cwd.string());
  // The root directory has no relative part and so no parent to report; from "/srv/app" the
  // project root is "/srv". Both directory checks come before the tool probes, so a failure does
  // not wait for up to five more child processes.
  if (!cwd.has_relative_path()) return fail("Failed to get project root directory");
  info.project_root = text::from_utf8_lossy(cwd.parent_path().string());
  info.git_version = tool_version(outside, "git");
  info.node_version = tool_version(outside, "node");
  info.python_version = tool_version(outside, "python3");
  // The plain name is tried only when python3 gave no version.
  if (!info.python_version) info.python_version = tool_version(outside, "python");
  info.rust_version = tool_version(outside, "rustc");
  return info;
}

}  // namespace halvo::cleanup

HALVO_JSON_RECORD_INSTANCE(halvo::cleanup::SystemInfo);
