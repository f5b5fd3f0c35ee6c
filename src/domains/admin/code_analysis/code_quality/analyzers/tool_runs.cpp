/*
 * Starts a tool with a time limit and hands back its exit code and cleaned output. probe_tool is
 * run_tool with the shorter probe limit, reduced to yes or no.
 */
#include "domains/admin/code_analysis/code_quality/analyzers/tool_runs.h"

#include <system_error>

#include "platform/env/seconds_setting.h"
#include "platform/env/settings.h"
#include "platform/outside/outside.h"
#include "platform/process/local_tools.h"
#include "platform/process/tool_output.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::code_quality {

std::chrono::milliseconds run_time_limit(const env::Settings& settings) {
  return env::seconds_setting(settings, "HALVO_CODE_QUALITY_TIMEOUT_SECS", std::chrono::seconds(1800));
}
std::chrono::milliseconds probe_time_limit(const env::Settings& settings) {
  // The probe's own setting counts only when it is not empty; otherwise the shared probe limit
  // applies.
  if (settings.get_non_empty("HALVO_CODE_QUALITY_PROBE_TIMEOUT_SECS"))
    return env::seconds_setting(settings, "HALVO_CODE_QUALITY_PROBE_TIMEOUT_SECS", std::chrono::seconds(10));
  return process::probe_time_limit(settings);
}

// `argv` must hold at least the program: at(0) throws on an empty list.
Result<ToolOutput> run_tool(const Outside& outside, const std::vector<std::string>& argv,
                            const std::filesystem::path& cwd, std::chrono::milliseconds limit) {
  process::Command c;
  c.program = argv.at(0);
  c.args.assign(argv.begin() + 1, argv.end());
  c.cwd = cwd;
  c.timeout = limit;
  // npx and pnpm exec only look for the installed tool: no registry question.
  process::keep_package_tools_offline(c);
  process::pin_tool_output(c);
  HALVO_ASSIGN_OR_RETURN(auto outcome, outside.runner().run(c));
  // Checked before the exit code, so a timeout gets its own message. The limit is cut to whole
  // seconds: 1500 ms reads as "1 s".
  if (outcome.timed_out)
    return fail("timed out after " + std::to_string(limit.count() / 1000) + " s");
  if (!outcome.exit_code) return fail(outcome.describe());
  // Colour codes of a tool that thinks it talks to a person never reach a report or a text.
  return ToolOutput{*outcome.exit_code, process::tool_text(outcome.out), process::tool_text(outcome.err)};
}

bool probe_tool(const Outside& outside, const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
  auto r = run_tool(outside, argv, cwd, probe_time_limit(outside.setting()));
  // A failed start, a timeout and a non-zero exit all count as no.
  return r && r->exit_code == 0;
}

std::string working_folder_text() {
  std::error_code ec;
  // The error_code form reports an unreadable folder through `ec` instead of throwing.
  auto cwd = std::filesystem::current_path(ec);
  if (ec) return ".";
  return text::from_utf8_lossy(cwd.string());
}

Error io_error(std::string message) {
  return Error(ErrorKind::Io, std::move(message));
}

}  // namespace halvo::code_quality
