// The `halvo` program as the user starts it: a small front that answers the
// verbs against a running instance itself (invoke, events, window, exit) and
// starts the application's program (`halvo-app` beside it) for everything
// else, with the same command line. It links only the bridge's client, so a
// call to a running instance costs a small program's start, not the whole
// application's.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "main/command_line.h"
#include "main/heap_tuning.h"
#include "main/instance_verbs.h"

namespace {

using namespace halvo::app;
namespace fs = std::filesystem;

// The application's program: `halvo-app` in this program's folder.
fs::path application_program() {
  std::error_code ec;
  auto self = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::path() : self.parent_path()) / "halvo-app";
}

[[noreturn]] void run_application(char** argv) {
  auto program = application_program();
  set_heap_tuning_for_application();
  ::execv(program.c_str(), argv);
  print_line(stderr, "cannot start " + program.string() + ": " + std::strerror(errno));
  std::_Exit(127);
}

int answer_verb(CommandLine& line, char** argv) {
  std::optional<InvokeArgument> argument;
  // Standard input is read once it is known who answers: the application
  // reads it itself.
  const bool from_stdin = *line.invoke_cmd && argument_from_stdin(line.argument);
  if (*line.invoke_cmd && !from_stdin) {
    argument = invoke_argument(line.argument, line.as_bytes);
    if (!argument) return 2;
  }
  auto found = find_running_instance();
  if (!found) {
    print_line(stderr, found.error());
    return 1;
  }
  if (!*found) {
    // In-process calls are the application's.
    if (*line.invoke_cmd) run_application(argv);
    return no_running_instance();
  }
  auto& client = **found;
  if (from_stdin) {
    argument = invoke_argument(line.argument, line.as_bytes);
    if (!argument) return 2;
  }
  if (*line.invoke_cmd) return print_answer(client, line.name, std::move(*argument));
  if (*line.events_cmd) return follow_events(client);
  if (*line.window_cmd) return show_window(client, line.label);
  return request_exit(client, line.code);
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  try {
    line.cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return line.cli.exit(e);
  }
  if (*line.invoke_cmd || *line.events_cmd || *line.window_cmd || *line.exit_cmd) return answer_verb(line, argv);
  run_application(argv);
}
