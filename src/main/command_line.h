#pragma once
// The parser of `halvo`'s command line (see cli.h), one definition for the
// application and for the small front program, so both read and show the
// same options and help.
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace halvo::app {

struct CommandLine {
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  CLI::App cli;
  std::vector<std::string> urls;
  CLI::App* invoke_cmd = nullptr;
  std::string name;
  std::optional<std::string> argument;
  bool as_bytes = false;
  CLI::App* events_cmd = nullptr;
  CLI::App* commands_cmd = nullptr;
  bool as_json = false;
  CLI::App* window_cmd = nullptr;
  std::string label = "main";
  CLI::App* exit_cmd = nullptr;
  int code = 0;
};

}  // namespace halvo::app
