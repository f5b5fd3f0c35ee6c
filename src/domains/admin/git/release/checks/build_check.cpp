#include <array>
#include <chrono>
#include <filesystem>

#include "domains/admin/git/release/checks/build_script.h"
#include "domains/admin/git/release/checks/checks.h"
#include "platform/files/read_file.h"
#include "platform/process/process.h"
#include "platform/process/tool_output.h"
#include "support/json/json.h"
#include "support/text/text.h"
#include "platform/outside/outside.h"

namespace halvo::release {

namespace {

namespace fs = std::filesystem;

// A build that hangs must not hold its check for ever.
constexpr std::chrono::minutes kBuildLimit{15};

struct Candidate {
  std::string program;
  std::vector<std::string> args;
};

// The nearest of the current folder and its three ancestors that holds
// package.json, else "..".
std::string project_folder_text() {
  std::error_code ec;
  auto folder = fs::current_path(ec);
  if (ec) return "..";
  for (int i = 0; i < 4; ++i) {
    if (path_exists(folder / "package.json")) return text::from_utf8_lossy(folder.string());
    if (!folder.has_parent_path() || folder.parent_path() == folder) break;
    folder = folder.parent_path();
  }
  return "..";
}

void add_no_build_command(ValidationResult& result) {
  add_issue(result, {"no_build_command", IssueSeverity::Warning, "No build command found",
                     "Could not find a suitable build command", std::nullopt, std::nullopt,
                     "Add build script to package.json or ensure build tools are available"});
}

}  // namespace

std::optional<bool> has_build_script(const std::filesystem::path& folder) {
  auto bytes = files::read_file_bytes(folder / "package.json");
  if (!bytes) return std::nullopt;
  auto doc = json::parse(*bytes);
  if (!doc || !doc->is_object()) return std::nullopt;
  auto scripts = doc->find("scripts");
  if (scripts == doc->end() || !scripts->is_object()) return false;
  return scripts->contains("build");
}

bool missing_build_script_answer(std::string_view out, std::string_view err) {
  const auto lower_err = text::to_lower(text::from_utf8_lossy(err));
  // npm reports a missing script as "Missing script", other runners as "script not found".
  if (text::contains(lower_err, "command not found") || text::contains(lower_err, "script not found") ||
      text::contains(lower_err, "missing script"))
    return true;
  // pnpm answers on standard output: `Command "build" not found` (pnpm build) or
  // "Missing script: build" (pnpm run build); yarn says `Command "build" not found.`
  for (const auto& lower : {lower_err, text::to_lower(process::tool_text(out))})
    if (text::contains(lower, "command \"build\" not found") || text::contains(lower, "missing script:")) return true;
  return false;
}

ValidationResult run_build_check(const Outside& outside) {
  auto result = passing_result("Build");
  const auto folder = project_folder_text();
  // A package.json without a build script: there is nothing to build, whichever builder
  // would have been asked (each says so in words of its own).
  if (has_build_script(folder) == false) {
    result.passed = false;
    add_no_build_command(result);
    return result;
  }
  const std::array<Candidate, 4> candidates{{{"pnpm.cmd", {"build"}},
                                             {"pnpm", {"build"}},
                                             {"cmd", {"/C", "pnpm", "build"}},
                                             {"npm", {"run", "build"}}}};
  for (const auto& c : candidates) {
    const auto started = outside.time().monotonic();
    process::Command command{.program = c.program, .args = c.args, .cwd = folder, .timeout = kBuildLimit};
    process::pin_tool_output(command);
    auto run = outside.runner().run(command);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(outside.time().monotonic() - started);
    if (!run) continue;
    if (run->success()) {
      std::string command = c.program;
      for (const auto& a : c.args) command += " " + a;
      result.suggestions.push_back("BUILD_CMD:" + command + " (cwd: " + folder + ")");
      result.suggestions.push_back("BUILD_DURATION_MS:" + std::to_string(elapsed.count()));
      return result;
    }
    auto err = process::tool_text(run->err);
    if (run->timed_out) {
      err = "Build timed out after " + std::to_string(kBuildLimit.count() * 60) + "s";
    } else if (missing_build_script_answer(run->out, run->err)) {
      continue;
    }
    add_issue(result, {"build_failed_" + c.program, IssueSeverity::Error, "Build failed with " + c.program,
                       std::move(err), std::nullopt, std::nullopt, "Fix build errors before release"});
  }
  result.passed = false;
  if (result.errors.empty()) add_no_build_command(result);
  return result;
}

}  // namespace halvo::release
