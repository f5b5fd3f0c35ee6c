#include "main/startup.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#include "domains/logging/log.h"
#include "main/application.h"
#include "main/deep_links.h"
#include "main/event_loop.h"
#include "main/panic.h"
#include "main/run_events.h"
#include "main/setup_hook.h"
#include "main/termination_signals.h"
#include "platform/memory/idle_give_back.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/shell/app_config.h"
#include "platform/shell/bridge.h"
#include "support/text/text.h"

namespace halvo::app {
namespace {

namespace fs = std::filesystem;

std::string_view errno_kind(int code) {
  switch (code) {
    case ENOENT: return "NotFound";
    case EACCES: case EPERM: return "PermissionDenied";
    case EEXIST: return "AlreadyExists";
    case ENOTDIR: return "NotADirectory";
    case EISDIR: return "IsADirectory";
    case EROFS: return "ReadOnlyFilesystem";
    case ENOSPC: return "StorageFull";
    case ENAMETOOLONG: return "InvalidFilename";
    case EINVAL: return "InvalidInput";
    default: return "Uncategorized";
  }
}

void* build_context(void* out) {
  // The packaged configuration is static data; building it here keeps its
  // first use off the event-loop thread.
  static_cast<std::promise<const shell::AppConfig*>*>(out)->set_value(&shell::app_config());
  return nullptr;
}

// The packaged context, built on a thread of its own with an 8 MiB stack.
void build_packaged_context(const Console& console) {
  std::promise<const shell::AppConfig*> result;
  auto done = result.get_future();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u << 20);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, &build_context, &result);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("unable to create thread with 8MiB stack");
  pthread_setname_np(thread, "context");
  pthread_join(thread, nullptr);
  try {
    (void)done.get();
  } catch (...) {
    console.err("the generated Vessa `Context` panicked during creation");
    exit_process(101);
  }
}

std::string current_dir() {
  std::error_code ec;
  auto p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

// Hands the command line to a running instance: the exit code of this
// process then, 1 when the instance refused it (a deep link it did not take
// must not look taken). None when no instance runs.
std::optional<int> pass_to_running_instance(const std::vector<std::string>& args, const Console& console) {
  auto socket = shell::bridge::default_socket_path();
  if (!socket) return std::nullopt;
  auto client = shell::bridge::Client::connect(*socket);
  if (!client) return std::nullopt;
  if (auto s = client->second_start(args, current_dir()); !s) {
    console.err("❌ Failed to reach the running instance: " + s.error().text());
    return 1;
  }
  return 0;
}

// Termination signals become exit requests on the event loop.
void watch_signals(EventLoop& loop, Application& application, const Console& console) {
  watch_termination_signals([&loop, &application, console](int) {
    loop.post([&application, console] { run_event_handler(application, {RunEventKind::ExitRequested, 0}, console); });
  });
}

}  // namespace

std::string os_error_text(int code) {
  return "Os { code: " + std::to_string(code) + ", kind: " + std::string(errno_kind(code)) + ", message: " +
         text::debug_quote(std::strerror(code)) + " }";
}

fs::path prepare_log_directory(const Console& console) {
  fs::path base;
  if (auto local = paths::local_data_dir()) {
    base = *local;
  } else {
    console.out("⚠️ Could not find local data directory, using current directory");
    base = ".";
  }
  fs::path dir = base / "Halvo" / "debug";
  console.out("📁 Log directory: " + text::debug_quote(dir.string()));
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(dir, ec))) {
    if (fs::create_directories(dir, ec); ec)
      console.err("❌ Failed to create log directory: " + os_error_text(ec.value()));
    else
      console.out("✅ Created log directory");
  }
  return dir;
}

void app_main(const std::vector<std::string>& args) {
  const Console console = Console::standard();
  console.out("🚀 Starting Halvo application...");
  prepare_log_directory(console);
  install_panic_report();

  // Single instance: a running instance gets this command line.
  if (auto passed = pass_to_running_instance(args, console)) exit_process(*passed);

  auto* loop = new EventLoop;  // lives until the process ends
  auto* application = new Application;
  watch_signals(*loop, *application, console);
  build_packaged_context(console);

  // Calls over the bridge wait until the set-up hook has run.
  auto* ready = new std::promise<void>;
  auto ready_gate = ready->get_future().share();
  shell::bridge::ServerHooks hooks;
  hooks.before_request = [ready_gate] { ready_gate.wait(); };
  hooks.deliver = [loop](std::function<void()> dispatch) { loop->post(std::move(dispatch)); };
  hooks.on_second_start = [loop, application, console](std::vector<std::string> argv, std::string) {
    auto done = std::make_shared<std::promise<void>>();
    auto handled = done->get_future();
    loop->post([application, console, argv = std::move(argv), done] {
      second_instance_handler(application->app, argv, console);
      done->set_value();
    });
    handled.wait();
  };
  hooks.on_exit = [loop, application, console](int code) {
    process::end_all_children();  // a command that waits on a child holds the loop no longer
    loop->post([application, console, code] {
      run_event_handler(*application, {RunEventKind::ExitRequested, code}, console);
    });
  };
  // The bridge's limits, with the settings the environment gives (the tests make them short).
  const shell::bridge::ServerLimits limits = shell::bridge::limits_from_settings();
  auto socket = shell::bridge::default_socket_path();
  auto server = socket ? shell::bridge::Server::start(*socket, application->dispatcher, std::move(hooks),
                                                      ::geteuid(), limits)
                       : Result<std::unique_ptr<shell::bridge::Server>>(fail(socket.error()));
  if (!server) {
    if (auto passed = pass_to_running_instance(args, console)) exit_process(*passed);
    console.out("❌ Failed to create Halvo app: " + server.error().text());
    throw std::runtime_error("Failed to create Halvo app: " + server.error().text());
  }
  application->bridge = std::move(*server);  // serves until the close-down road stops it
  // What the calls leave freed goes back to the system a second after the last one.
  memory::give_back_when_idle(std::chrono::seconds(1));
  console.out("✅ Halvo app built successfully");

  console.out("🔧 Initializing Debug Logging System...");
  log::start_logging();
  console.out("✅ Debug Logging System initialized");

  loop->post([application, console, ready] {
    app_setup_hook(*application, console);
    ready->set_value();
    run_event_handler(*application, {RunEventKind::Ready, 0}, console);
  });
  loop->run();
}

}  // namespace halvo::app
