#pragma once
// Child processes. A command is a program and its arguments (argv, never a
// shell line); it runs in a chosen folder with stdin from /dev/null (or from
// bytes the caller gives), both
// output pipes drained together, an optional time limit that kills the whole
// process group, and an environment from which the service keys are removed
// unless the caller passes them on purpose. Each child starts a session of
// its own (own process group, no controlling terminal). What a child leaves
// running in its group ends when the call ends; at the time limit, and when
// the instance ends, descendants that made groups of their own end too. A
// child inherits no descriptor but 0, 1 and 2.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace halvo::process {

enum class Stream { out, err };

struct Command {
  // A bare name is looked up on PATH (the child's PATH if `env_set` gives
  // one, else the process's); a name with a '/' is used as it is.
  std::string program;
  std::vector<std::string> args;  // argv[1..]
  std::filesystem::path cwd;      // empty: the current folder
  // Environment changes on top of the inherited one. Values set here reach the
  // child even if their name is on the scrubbed list: that is how a child
  // that needs a service key gets it.
  std::map<std::string, std::string> env_set;
  std::vector<std::string> env_unset;
  // Names from the scrubbed list that this child may inherit unchanged.
  std::vector<std::string> pass_env;
  // Kill the whole process group after this long; the outcome says timed_out.
  std::optional<std::chrono::milliseconds> timeout;
  // Each output stream is kept up to this many bytes (the rest is read and
  // dropped, so the child never blocks on a full pipe).
  std::size_t output_limit = 64u << 20;
  // Optional: called for each complete line as it arrives (without '\n'),
  // the last unterminated piece at the end. Output is still collected.
  std::function<void(Stream, std::string_view)> on_line;
  // Leave the child's process group running after the child has ended: for
  // a helper whose work goes on in a background process it starts (a
  // clipboard owner, a program an opener starts). The time limit and the
  // end of the instance still end it.
  bool keep_group = false;
  // Standard output goes to an unnamed file instead of a pipe and is read
  // into `out` once the child has ended (on_line then sees its lines). For
  // tools that end their process before a pipe has drained (node programs
  // that call process.exit after a large write), whose piped output is cut.
  bool out_through_file = false;
  // Standard input: these bytes (from an unnamed file, so a child that reads
  // slowly or not at all never blocks the call), instead of /dev/null.
  std::optional<std::string> input;
};

struct Outcome {
  std::optional<int> exit_code;  // set when the child exited
  std::optional<int> signal;     // set when a signal ended it
  bool timed_out = false;
  std::string out;
  std::string err;
  bool truncated = false;  // an output stream went past output_limit

  bool success() const { return exit_code && *exit_code == 0 && !timed_out; }
  // "exit code N", "killed by signal N" or "timed out".
  std::string describe() const;
};

// Runs commands. An error result means the child never ran (program not
// found: "Program not found: NAME", folder missing, spawn failed); a child
// that ran and failed is a successful result with a non-zero exit code.
// The call returns when the child has ended and both pipes are closed; a
// descendant that outlives the child and keeps a pipe open is read from for
// a quarter of a second more, then left alone.
class Runner {
 public:
  virtual ~Runner() = default;
  virtual Result<Outcome> run(const Command& command) = 0;
};

// The real implementation (posix_spawn, poll, process groups).
class SystemRunner final : public Runner {
 public:
  Result<Outcome> run(const Command& command) override;
};

// The process-wide real runner.
Runner& system_runner();

// For the end of the instance: ends every running child with its process
// group (and the descendants that made groups of their own, as far as they
// can still be found below it) at once, without waiting, and refuses every
// later start with "The application is ending". The calls that ran those
// children answer as for a child killed by a signal.
void end_all_children();

// How many children of the real runner run now.
std::size_t running_children();

// Test implementation: records every command and answers from a handler
// (default: exit code 0 with no output).
class FakeRunner final : public Runner {
 public:
  using Handler = std::function<Result<Outcome>(const Command&)>;
  explicit FakeRunner(Handler handler = {});
  Result<Outcome> run(const Command& command) override;
  void set_handler(Handler handler);
  std::vector<Command> calls() const;  // copies, in order

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Outcome helpers for fakes and callers.
Outcome exited(int code, std::string out = {}, std::string err = {});

// Names that never reach a child unless passed: SUPABASE_KEY, OPENAI_API_KEY,
// VESSA_SIGNING_PRIVATE_KEY, VESSA_SIGNING_PRIVATE_KEY_PASSWORD.
const std::vector<std::string>& scrubbed_variables();

// The environment a child of `command` would get, as NAME=VALUE entries: the
// process environment with the overlay of platform/env applied, then the
// command's changes.
std::vector<std::string> child_environment(const Command& command);

// Looks a program up on PATH as the environment overlay shows it (or on `path_list` when given, ':'-separated).
// A name with a '/' is returned as it is when it is an executable file.
std::optional<std::filesystem::path> find_program(std::string_view name,
                                                  std::optional<std::string_view> path_list = {});

// A command that runs `script` through /bin/sh -c, for the places whose job is
// to run a shell command line the user wrote.
Command shell_command(std::string script);

}  // namespace halvo::process
