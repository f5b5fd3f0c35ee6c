#include "platform/process/tool_output.h"

#include <algorithm>
#include <filesystem>

#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "platform/paths/paths.h"
#include "support/text/text.h"

namespace halvo::process {

namespace fs = std::filesystem;

void pin_tool_output(Command& command) {
  auto& env = command.env_set;
  // Colour: the common variables (Node's own and chalk-style libraries read
  // FORCE_COLOR first), then each tool's own setting.
  env["NO_COLOR"] = "1";
  env["FORCE_COLOR"] = "0";
  if (std::find(command.env_unset.begin(), command.env_unset.end(), "CLICOLOR_FORCE") == command.env_unset.end())
    command.env_unset.push_back("CLICOLOR_FORCE");
  // npm (and pnpm, which reads npm's variables): only names npm knows, since
  // npm warns about every other npm_config_ variable.
  env["npm_config_color"] = "false";
  env["npm_config_loglevel"] = "notice";
  env["npm_config_progress"] = "false";
  // Their forms of output: plain text rather than JSON, tab-separated lines
  // or long listings. An option on the command line ("audit --json") still
  // comes first.
  env["npm_config_json"] = "false";
  env["npm_config_parseable"] = "false";
  env["npm_config_long"] = "false";
  // pnpm's own reporter (ndjson, silent ...) in what it picks without a
  // terminal. npm would warn about the name, so only pnpm is told.
  if (fs::path(command.program).filename().string().starts_with("pnpm"))
    env["npm_config_reporter"] = "append-only";
  // yarn 2 and later; yarn 1 takes its own from .yarnrc lines that are
  // command-line options (pin_yarn_classic_output).
  env["YARN_ENABLE_COLORS"] = "false";
  env["YARN_ENABLE_PROGRESS_BARS"] = "false";
  env["YARN_ENABLE_HYPERLINKS"] = "false";
  env["YARN_ENABLE_MESSAGE_NAMES"] = "true";
  // cargo: its environment values come before every config.toml.
  env["CARGO_TERM_COLOR"] = "never";
  env["CARGO_TERM_VERBOSE"] = "false";
  env["CARGO_TERM_QUIET"] = "false";
  env["CARGO_TERM_PROGRESS_WHEN"] = "never";
  env["CARGO_TERM_HYPERLINKS"] = "false";
}

Status pin_yarn_classic_output(Command& command, const fs::path& folder) {
  // yarn merges its .yarnrc files in order, a later value replacing an
  // earlier one; a false value adds no option at all.
  static constexpr std::string_view kPlain = "--json false\n";
  const fs::path rc = folder / "plain.yarnrc";
  if (auto held = files::read_file_bytes(rc, 64); !held || *held != kPlain) {
    HALVO_TRY(paths::ensure_private_dir(folder));
    HALVO_TRY(files::write_file_atomic(rc, kPlain));
  }
  command.env_set["YARN_CONFIG"] = rc.string();
  return {};
}

std::string tool_text(std::string_view bytes) {
  return text::strip_terminal_escapes(text::from_utf8_lossy(bytes));
}

std::string tool_said(const Outcome& outcome) {
  auto said = tool_text(outcome.err);
  if (text::trim(said).empty()) {
    auto out = tool_text(outcome.out);
    said = text::trim(out).empty() ? std::string() : std::move(out);
  }
  return said;
}

std::string failure_reason(const Outcome& outcome) {
  auto reason = tool_said(outcome);
  if (outcome.timed_out) return reason.empty() ? std::string("timed out") : reason + "\n(timed out)";
  return reason.empty() ? outcome.describe() : reason;
}

}  // namespace halvo::process
