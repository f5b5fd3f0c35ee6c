/*
 * Declares the command line and ties each option to a member, so parsing writes straight into the
 * object. Afterwards the caller tests the subcommand pointers to see which verb was given; options
 * left out keep the members' defaults.
 */
#include "main/command_line.h"

namespace halvo::app {

CommandLine::CommandLine()
    : cli("Halvo: your data, simplified. Without a subcommand, runs the application; a URL of the scheme "
          "halvo:// is handed to the running instance.",
          "halvo") {
  // At most one verb is accepted; with none, the positional URLs apply.
  cli.require_subcommand(0, 1);
  cli.add_option("urls", urls, "URLs to hand to the running instance (deep links)");

  invoke_cmd = cli.add_subcommand(
      "invoke", "Call one command (on the running instance, else in this process); prints the JSON answer, or the "
                "error text on stderr with exit code 1");
  invoke_cmd->add_option("name", name, "command name")->required();
  // The target is an optional, so an argument left out can be told from an empty one.
  invoke_cmd->add_option("json", argument, "the arguments as one JSON value (default {}); - reads it from standard input");
  invoke_cmd->add_flag("--bytes", as_bytes, "send the argument text as a raw bytes payload");

  events_cmd = cli.add_subcommand("events", "Follow the events of the running instance, one JSON line each");

  commands_cmd = cli.add_subcommand(
      "commands", "List every command: name, owning subsystem, mode, parameters and whether its handler is bound");
  commands_cmd->add_flag("--json", as_json, "as a JSON array");

  window_cmd = cli.add_subcommand("window", "Show a window record of the running instance");
  window_cmd->add_option("label", label, "window label (default main)");

  exit_cmd = cli.add_subcommand("exit", "Ask the running instance to exit with CODE (default 0)");
  // A code such as 256 is refused while parsing, before the running instance is contacted.
  exit_cmd->add_option("code", code, "exit code (0 to 255)")->check(CLI::Range(0, 255));
}

}  // namespace halvo::app
