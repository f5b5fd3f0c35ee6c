// The `halvo` program as the user starts it: a small front that answers the
// verbs against a running instance itself (invoke, events, window, exit) and
// starts the application's program (`halvo-app` beside it) for everything
// else, with the same command line. It links only the bridge's client, so a
// call to a running instance costs a small program's start, not the whole
// application's.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "main/command_line.h"
#include "main/file_size_signal.h"
#include "main/heap_tuning.h"
#include "main/instance_verbs.h"

namespace {

using namespace halvo::app;
using halvo::Status;
using halvo::fail;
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

// Standard input, read already, handed on to the application as what it
// reads there: the same bytes, from a file in memory.
Status hand_on_as_stdin(std::string_view text) {
  int fd = ::memfd_create("halvo-invoke-argument", MFD_CLOEXEC);
  if (fd < 0) return fail(std::string("memfd_create: ") + std::strerror(errno));
  for (std::string_view rest = text; !rest.empty();) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      ::close(fd);
      return fail(std::string("write: ") + std::strerror(e));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::lseek(fd, 0, SEEK_SET) != 0 || ::dup2(fd, STDIN_FILENO) < 0) {
    const int e = errno;
    ::close(fd);
    return fail(std::string("dup2: ") + std::strerror(e));
  }
  ::close(fd);
  return {};
}

int answer_verb(CommandLine& line, char** argv) {
  std::optional<InvokeArgument> argument;
  // The argument is read (from standard input too) and checked before
  // anything connects: a caller that takes its time to produce it holds no
  // connection of the instance meanwhile.
  if (*line.invoke_cmd) {
    argument = invoke_argument(line.argument, line.as_bytes, /*parse=*/false);
    if (!argument) return 2;
  }
  auto found = find_running_instance();
  if (!found) {
    print_line(stderr, found.error().text());
    return 1;
  }
  if (!*found) {
    if (!*line.invoke_cmd) return no_running_instance();
    // In-process calls are the application's, which reads standard input
    // itself: it gets the bytes read from it here.
    if (argument_from_stdin(line.argument)) {
      auto handed = hand_on_as_stdin(argument->text ? std::string_view(*argument->text) : argument->payload.raw());
      if (!handed) {
        print_line(stderr, "cannot hand the argument of `halvo invoke` on to " + application_program().string() + ": " +
                               handed.error().text());
        return 1;
      }
    }
    run_application(argv);
  }
  auto& client = **found;
  if (*line.invoke_cmd) return print_answer(client, line.name, std::move(*argument));
  if (*line.events_cmd) return follow_events(client);
  if (*line.window_cmd) return show_window(client, line.label);
  return request_exit(client, line.code);
}

}  // namespace

int main(int argc, char** argv) {
  ignore_file_size_signal();
  CommandLine line;
  try {
    line.cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return line.cli.exit(e);
  }
  if (*line.invoke_cmd || *line.events_cmd || *line.window_cmd || *line.exit_cmd) return answer_verb(line, argv);
  run_application(argv);
}
