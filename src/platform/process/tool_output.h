#pragma once
// What the developed project's tools print, the same whatever the user's own
// settings for them: the environment that keeps their output plain where a
// tool is started, and the one reader of the text they wrote.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/process/process.h"
#include "support/result.h"

namespace halvo::process {

// Sets the output settings of the tools the project reads to their plain
// forms: no colour (NO_COLOR, FORCE_COLOR=0, CLICOLOR_FORCE cleared; npm's
// and yarn's own colour settings), npm's default log level ("notice"), no
// progress output, npm's and pnpm's plain text (neither json, parseable nor
// long; pnpm's reporter the one it uses without a terminal), yarn's message
// names and no hyperlinks, and cargo's terminal settings (colour never,
// neither verbose nor quiet, no progress bar, no hyperlinks). These environment
// values come before the user's configuration files for each tool, and
// settings that say what a tool should do (registries, save-exact, build
// flags) are left alone.
void pin_tool_output(Command& command);

// yarn 1 reads command-line options from lines of its .yarnrc files
// ("--json true" makes every message a JSON object), the project's and the
// user's, and no environment value overrides them; a .yarnrc named by
// YARN_CONFIG is read after all of them, so that its lines win. Names for
// `command` the one that keeps yarn 1's output plain text ("--json false"),
// plain.yarnrc in `folder`, written there first where it is missing or
// differs. An option on the command line ("audit --json") still comes first;
// the user's registry and other settings are still read. Only for yarn 1:
// yarn 2 and later take every YARN_ variable for a setting of theirs and
// refuse one they do not know. Fails, leaving the command as it was, where
// the file cannot be written.
Status pin_yarn_classic_output(Command& command, const std::filesystem::path& folder);

// A tool's output as text: invalid UTF-8 replaced by U+FFFD, then terminal
// escape sequences (colours, cursor moves, titles, links) removed.
std::string tool_text(std::string_view bytes);

// What a run said, as text (tool_text): its standard error, or, where that
// holds nothing but white space, what it wrote on standard output (pnpm, for
// one, prints its refusals there; git its "nothing to commit"); empty where
// both are blank.
std::string tool_said(const Outcome& outcome);

// Why a run that did not succeed failed: what it said (tool_said); where it
// said nothing, how it ended ("exit code 1"). A run killed at its time limit
// says so. Never empty.
std::string failure_reason(const Outcome& outcome);

}  // namespace halvo::process
