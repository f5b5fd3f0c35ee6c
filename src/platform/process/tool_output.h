#pragma once
// What the developed project's tools print, the same whatever the user's own
// settings for them: the environment that keeps their output plain where a
// tool is started, and the one reader of the text they wrote.
#include <string>
#include <string_view>

#include "platform/process/process.h"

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
