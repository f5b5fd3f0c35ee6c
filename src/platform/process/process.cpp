#include "platform/process/process.h"

#include "platform/env/env.h"
#include "platform/process/process_tree.h"
#include "support/sync/mutex.h"
#include "support/text/quoted_start.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <fmt/format.h>

namespace halvo::process {
namespace {

bool is_executable_file(const std::filesystem::path& p) {
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Output collected from one pipe, with line delivery for on_line.
struct Sink {
  Stream stream;
  std::string* text;
  std::size_t limit;
  const std::function<void(Stream, std::string_view)>* on_line;
  bool* truncated;
  std::string pending;  // unterminated line for on_line

  void add(const char* data, std::size_t n) {
    std::size_t room = text->size() < limit ? limit - text->size() : 0;
    if (n > room) *truncated = true;
    text->append(data, std::min(n, room));
    if (*on_line) {
      pending.append(data, n);
      std::size_t start = 0;
      for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
        (*on_line)(stream, std::string_view(pending).substr(start, nl - start));
      pending.erase(0, start);
    }
  }
  void finish() {
    if (*on_line && !pending.empty()) (*on_line)(stream, pending);
    pending.clear();
  }
};

// The children that run now, by the number of their (unreaped) leader, so
// the instance can end them when it ends. A leader leaves the list before it
// is reaped: a number in the list always still names its process group.
struct LiveChildren {
  sync::Mutex mutex;
  std::set<pid_t> pids HALVO_GUARDED_BY(mutex);
  bool ending HALVO_GUARDED_BY(mutex) = false;
};

LiveChildren& live_children() {
  static auto* live = new LiveChildren;  // used until the process ends
  return *live;
}

// How long the end of a child's tree may take to show.
constexpr std::chrono::milliseconds kTreeGrace{2000};

// Whether the child has ended, without reaping it (its number keeps naming
// its group until it is reaped).
bool child_ended(pid_t pid, bool block) {
  for (;;) {
    siginfo_t info{};
    int flags = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, flags) == 0) return info.si_pid == pid;
    if (errno != EINTR) return true;  // nothing left to wait for
  }
}

}  // namespace

void end_all_children() {
  auto& live = live_children();
  sync::Lock lock(live.mutex);
  live.ending = true;
  // Stopped, searched and killed; nothing waits for them to go.
  for (pid_t pid : live.pids) end_process_tree(pid, std::chrono::milliseconds(0));
}

std::size_t running_children() {
  auto& live = live_children();
  sync::Lock lock(live.mutex);
  return live.pids.size();
}

std::string Outcome::describe() const {
  if (timed_out) return "timed out";
  if (signal) return fmt::format("killed by signal {}", *signal);
  if (exit_code) return fmt::format("exit code {}", *exit_code);
  return "unknown outcome";
}

const std::vector<std::string>& scrubbed_variables() {
  static const std::vector<std::string> names = {"SUPABASE_KEY", "OPENAI_API_KEY", "VESSA_SIGNING_PRIVATE_KEY",
                                                 "VESSA_SIGNING_PRIVATE_KEY_PASSWORD"};
  return names;
}

std::vector<std::string> child_environment(const Command& command) {
  const auto& scrubbed = scrubbed_variables();
  std::set<std::string> drop(command.env_unset.begin(), command.env_unset.end());
  for (const auto& name : scrubbed)
    if (std::find(command.pass_env.begin(), command.pass_env.end(), name) == command.pass_env.end()) drop.insert(name);
  std::vector<std::string> env;
  // The application's view of the environment: the real one with the
  // start-up overlay applied.
  for (auto& [name, value] : halvo::env::snapshot()) {
    if (drop.count(name) || command.env_set.count(name)) continue;
    env.push_back(name + "=" + value);
  }
  for (const auto& [name, value] : command.env_set) env.push_back(name + "=" + value);
  return env;
}

std::optional<std::filesystem::path> find_program(std::string_view name, std::optional<std::string_view> path_list) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::filesystem::path p(name);
    if (is_executable_file(p)) return p;
    return std::nullopt;
  }
  std::string list;
  if (path_list) {
    list = std::string(*path_list);
  } else if (auto p = halvo::env::get("PATH")) {
    list = *p;
  } else {
    list = "/usr/local/bin:/usr/bin:/bin";
  }
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    std::string dir = list.substr(start, colon - start);
    if (dir.empty()) dir = ".";
    std::filesystem::path candidate = std::filesystem::path(dir) / std::string(name);
    if (is_executable_file(candidate)) return candidate;
    start = colon + 1;
  }
  return std::nullopt;
}

Command shell_command(std::string script) {
  Command c;
  c.program = "/bin/sh";
  c.args = {"-c", std::move(script)};
  return c;
}

Outcome exited(int code, std::string out, std::string err) {
  Outcome o;
  o.exit_code = code;
  o.out = std::move(out);
  o.err = std::move(err);
  return o;
}

Result<Outcome> SystemRunner::run(const Command& command) {
  std::optional<std::string_view> path_list;
  if (auto it = command.env_set.find("PATH"); it != command.env_set.end()) path_list = it->second;
  auto program = find_program(command.program, path_list);
  if (!program) return fail(fmt::format("Program not found: {}", text::quoted_start(command.program)));
  // The child changes folder before it starts the program.
  {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(*program, ec);
    if (!ec) program = absolute;
  }
  if (!command.cwd.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(command.cwd, ec))
      return fail(fmt::format("Folder not found: {}", text::quoted_start(command.cwd.string())));
  }

  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(fmt::format("Could not create a pipe: {}", std::strerror(errno)));
  Fd out_r(out_pipe[0]), out_w(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(fmt::format("Could not create a pipe: {}", std::strerror(errno)));
  Fd err_r(err_pipe[0]), err_w(err_pipe[1]);

  Fd out_file;
  if (command.out_through_file) {
    out_file.fd = ::memfd_create("halvo-child-output", MFD_CLOEXEC);
    if (out_file.fd < 0) return fail(fmt::format("Could not create an output file: {}", std::strerror(errno)));
  }

  Fd in_file;
  if (command.input) {
    in_file.fd = ::memfd_create("halvo-child-input", MFD_CLOEXEC);
    if (in_file.fd < 0) return fail(fmt::format("Could not create an input file: {}", std::strerror(errno)));
    for (std::string_view rest = *command.input; !rest.empty();) {
      const ssize_t put = ::write(in_file.fd, rest.data(), rest.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return fail(fmt::format("Could not write the input file: {}", std::strerror(errno)));
      rest.remove_prefix(static_cast<std::size_t>(put));
    }
    ::lseek(in_file.fd, 0, SEEK_SET);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_file.fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, in_file.fd, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_file.fd >= 0 ? out_file.fd : out_w.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_w.fd, 2);
  // The child gets 0, 1 and 2 and nothing else, whatever the process holds
  // open without close-on-exec (libcurl's wake-up socket pairs, a library's
  // descriptors): a child that outlives its call would keep them open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::string cwd = command.cwd.string();
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, empty;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGXFSZ);  // the application ignores it; a child gets the default
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  // A session of its own: its own process group, so a time-out can end it
  // all, and no controlling terminal, so nothing in it can stop the
  // application by waiting for terminal input.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_text;
  argv_text.reserve(command.args.size() + 1);
  argv_text.push_back(command.program);
  for (const auto& a : command.args) argv_text.push_back(a);
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(command);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = 0;
  {
    // Spawned and listed under one lock, so an ending instance misses no child.
    auto& live = live_children();
    sync::Lock lock(live.mutex);
    if (live.ending) {
      rc = -1;
    } else {
      rc = ::posix_spawn(&pid, program->c_str(), &actions, &attr, argv.data(), envp.data());
      if (rc == 0) live.pids.insert(pid);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  out_w.reset();
  err_w.reset();
  if (out_file.fd >= 0) out_r.reset();  // nothing writes into that pipe
  if (rc < 0) return fail("The application is ending");
  if (rc != 0)
    return fail(fmt::format("Could not start {}: {}", text::quoted_start(command.program), std::strerror(rc)));

  Outcome outcome;
  Sink sinks[2] = {{Stream::out, &outcome.out, command.output_limit, &command.on_line, &outcome.truncated, {}},
                   {Stream::err, &outcome.err, command.output_limit, &command.on_line, &outcome.truncated, {}}};
  Fd* fds[2] = {&out_r, &err_r};

  using clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  std::optional<clock::time_point> deadline;
  if (command.timeout) deadline = clock::now() + *command.timeout;
  bool killed = false;
  bool ended = false;  // seen ended, not yet reaped
  // Past the time limit: the child, its group and the descendants that made
  // groups of their own, all gone before the call answers.
  auto end_at_limit = [&] {
    end_process_tree(pid, kTreeGrace);
    killed = true;
    outcome.timed_out = true;
  };
  // Once the child has ended (or its group was killed), a descendant that
  // outlives it may still hold a pipe open (a daemon it started, an ssh
  // connection master): read what is there for a moment, then stop.
  std::optional<clock::time_point> drain_until;
  auto ms_until = [](clock::time_point from, clock::time_point to) {
    return static_cast<int>(std::max<long long>(0, std::chrono::ceil<milliseconds>(to - from).count()));
  };

  char buffer[65536];
  while (out_r.fd >= 0 || err_r.fd >= 0) {
    auto now = clock::now();
    if (deadline && !killed && !ended && now >= *deadline) {
      end_at_limit();
      drain_until = clock::now() + milliseconds(500);
    }
    if (drain_until && clock::now() >= *drain_until) break;
    int wait_ms = -1;
    auto nearer = [&](int ms) { wait_ms = wait_ms < 0 ? ms : std::min(wait_ms, ms); };
    now = clock::now();
    if (deadline && !killed && !ended) nearer(ms_until(now, *deadline));
    if (drain_until) nearer(ms_until(now, *drain_until));
    if (!ended) nearer(50);  // look now and then whether the child has ended

    pollfd pfds[2];
    int n = 0;
    int which[2];
    for (int i = 0; i < 2; ++i)
      if (fds[i]->fd >= 0) {
        pfds[n] = {fds[i]->fd, POLLIN, 0};
        which[n++] = i;
      }
    int ready = ::poll(pfds, n, wait_ms);
    if (ready < 0 && errno != EINTR) break;
    for (int k = 0; k < n && ready > 0; ++k) {
      if (!(pfds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      int i = which[k];
      ssize_t got = ::read(fds[i]->fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i].add(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        fds[i]->reset();
      }
    }
    if (!ended && (out_r.fd >= 0 || err_r.fd >= 0) && child_ended(pid, false)) {
      ended = true;
      // The call is over: what the child left running in its group ends with it.
      if (!command.keep_group) ::kill(-pid, SIGKILL);
      if (!drain_until) drain_until = clock::now() + milliseconds(250);
    }
  }
  out_r.reset();
  err_r.reset();

  // The pipes are closed; the child may still run (it closed its output or
  // handed it on). Keep to the time limit while waiting for it.
  while (!ended) {
    if (!deadline || killed) {
      child_ended(pid, true);
      ended = true;
      break;
    }
    if (child_ended(pid, false)) {
      ended = true;
      break;
    }
    auto now = clock::now();
    if (now >= *deadline) {
      end_at_limit();
      continue;
    }
    auto step = std::min<clock::duration>(*deadline - now, milliseconds(5));
    ::usleep(static_cast<useconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(step).count()));
  }
  if (!killed && !command.keep_group) ::kill(-pid, SIGKILL);
  {
    auto& live = live_children();
    sync::Lock lock(live.mutex);
    live.pids.erase(pid);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    return fail(fmt::format("Could not wait for {}: {}", text::quoted_start(command.program), std::strerror(errno)));
  }
  // The group was killed above; the call answers when it is gone.
  if (!killed && !command.keep_group) wait_group_gone(pid, kTreeGrace);
  if (out_file.fd >= 0) {
    ::lseek(out_file.fd, 0, SEEK_SET);
    for (ssize_t got; (got = ::read(out_file.fd, buffer, sizeof buffer)) != 0;) {
      if (got < 0) {
        if (errno == EINTR) continue;
        break;
      }
      sinks[0].add(buffer, static_cast<std::size_t>(got));
    }
  }
  sinks[0].finish();
  sinks[1].finish();
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

Runner& system_runner() {
  static SystemRunner runner;
  return runner;
}

struct FakeRunner::State {
  sync::Mutex mutex;
  Handler handler HALVO_GUARDED_BY(mutex);
  std::vector<Command> calls HALVO_GUARDED_BY(mutex);
};

FakeRunner::FakeRunner(Handler handler) : state_(std::make_shared<State>()) { state_->handler = std::move(handler); }

void FakeRunner::set_handler(Handler handler) {
  sync::Lock lock(state_->mutex);
  state_->handler = std::move(handler);
}

Result<Outcome> FakeRunner::run(const Command& command) {
  Handler handler;
  {
    sync::Lock lock(state_->mutex);
    state_->calls.push_back(command);
    handler = state_->handler;
  }
  if (!handler) return exited(0);
  return handler(command);
}

std::vector<Command> FakeRunner::calls() const {
  sync::Lock lock(state_->mutex);
  return state_->calls;
}

}  // namespace halvo::process
