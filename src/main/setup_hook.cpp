#include "main/setup_hook.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "domains/admin/git/cleanup/interface/app_state.h"
#include "domains/admin/git/release/release_management.h"
#include "domains/productivity/lumen_day/core/affirmation_service.h"
#include "domains/productivity/lumen_day/core/journal_service.h"
#include "domains/productivity/lumen_day/core/session_manager.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_system.h"
#include "domains/smarthome/tuya/models/tuya_state.h"
#include "main/deep_links.h"
#include "platform/env/dotenv.h"
#include "platform/env/env.h"
#include "platform/env/settings.h"
#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "platform/outside/outside.h"
#include "platform/paths/paths.h"
#include "platform/shell/app_config.h"
#include "platform/shell/runtime.h"
#include "platform/store/store.h"
#include "shared/db/pg_pool.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::app {
namespace {

namespace fs = std::filesystem;

// The program the desktop starts: the `halvo` front beside this program when
// there is one (it hands the URL on), else this program itself.
std::string executable_path() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "halvo";
  auto front = p.parent_path() / "halvo";
  if (p.filename() != "halvo" && fs::is_regular_file(front, ec)) return front.string();
  return p.string();
}

// The desktop entry that makes the desktop hand URLs of our schemes to this program.
Status write_scheme_handler() {
  HALVO_ASSIGN_OR_RETURN(auto data, paths::local_data_dir());
  fs::path dir = data / "applications";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail("Io(" + ec.message() + ": " + dir.string() + ")");
  std::string mime;
  for (auto scheme : shell::app_config().deep_link_schemes) mime += "x-scheme-handler/" + std::string(scheme) + ";";
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + std::string(shell::app_config().product_name) +
                      "\nExec=\"" + executable_path() + "\" %u\nTerminal=false\nNoDisplay=true\nMimeType=" + mime +
                      "\n";
  fs::path file = dir / shell::url_handler_desktop_file();
  // Every start would otherwise rewrite it (and wake the desktop's watchers).
  if (auto held = files::read_file_bytes(file); held && *held == entry) return {};
  if (auto w = files::write_file_atomic_detailed(file, entry); !w)
    return fail(w.error().cause.context("Io(", ": " + w.error().path.string() + ")"));
  return {};
}

// The release area's start-up check runs detached on the blocking workers
// (it starts git); its line comes whenever it is done.
void release_management_step(Application&, const Console& console) {
  console.out("🚀 Initializing Release Management System...");
  shell::spawn_blocking([console] {
    release::init_release_management(system_outside(), [&](std::string_view l) { console.out(l); });
  });
  console.out("✅ Release Management commands registered successfully");
}

void deep_links_step(Application& app, const Console& console) {
  register_deep_link_schemes(app, console);
  listen_for_deep_links(console);
}

// Reads the stored URL; the pool connects when a call first needs it (or on
// a worker, see below), so a server that does not answer holds up no other
// step nor any call that needs no database. The initialisation reports its
// own outcome when it is known and never fails.
void database_step(Application&, const Console& console) {
  console.out("🔗 Initializing database connection...");
  (void)db::defer_database_at_startup(db::pg_pool_cell(), [console](const std::string& line) {
    console.out(line);
    console.out("✅ Database initialization completed");
  });
}

// A running instance connects at once, on a worker, so the first call that
// needs the pool finds it ready; a single call answered in-process connects
// only when it needs it.
void database_connect_step(Application&, const Console&) {
  if (db::pg_pool_cell().has_pending()) shell::spawn_blocking([] { db::pg_pool_cell().run_pending(); });
}

// The `.env` file of the working directory (or its nearest parent), read once
// after the stored connection settings, which it does not override. A missing
// or unreadable file is no fault and prints nothing.
void dotenv_step(Application&, const Console&) {
  std::error_code ec;
  const auto cwd = fs::current_path(ec);
  if (!ec) (void)env::load_dotenv(cwd);
}

// The one clean-up state of the process, all slots empty; it cannot fail.
void git_cleanup_state_step(Application& app, const Console& console) {
  console.out("🔧 Initializing Git Cleanup AppState...");
  app.app.manage(std::make_shared<cleanup::GitCleanupState>());
  console.out("✅ Git Cleanup AppState initialized");
}

// The one smart-home state of the process; it cannot fail.
void tuya_state_step(Application& app, const Console& console) {
  console.out("🏠 Initializing Tuya Smart Home State...");
  app.app.manage(std::make_shared<tuya::TuyaState>());
  console.out("✅ Tuya Smart Home State initialized");
}

// The two buzzer states; this cannot fail.
void buzzer_states_step(Application& app, const Console& console) {
  console.out("🔊 Initializing Buzzer States...");
  buzzer::register_buzzer_states(app.app, time::system_clock());
  console.out("✅ VessaBuzzerState initialized");
  console.out("✅ BuzzerState initialized");
}

// The dial's driver, started once; its listener goes on in the background.
void buzzer_system_step(Application& app, const Console& console) {
  console.out("🔊 Initializing Buzzer System...");
  if (auto started = buzzer::start_buzzer(time::system_clock(), app.app); !started)
    console.out("❌ Buzzer initialization failed: " + started.error().text());
  else
    console.out("✅ Buzzer System initialized successfully");
}

// The one routine session manager of the process, empty; it cannot fail.
void lumen_day_step(Application& app, const Console& console) {
  console.out("✨ Initializing LumenDay Services...");
  app.app.manage(std::make_shared<lumen_day::SessionManager>(time::system_clock()));
  console.out("✅ SessionManager initialized");
  console.out("🔐 Initializing AffirmationService...");
  auto client = lumen_day::new_supabase_client(system_outside());
  if (!client) {
    console.out("❌ SupabaseClient initialization failed: " + client.error().text());
    return;
  }
  console.out("✅ SupabaseClient created successfully");
  app.app.manage(std::make_shared<lumen_day::JournalService>(*client, time::system_clock()));
  app.app.manage(std::make_shared<lumen_day::SupabaseClient>(*client));
  auto storage = lumen_day::build_secure_storage_client(env::process_settings());
  if (!storage) {
    console.out("❌ SecureStorageClient initialization failed: " + storage.error().text());
    return;
  }
  console.out("✅ SecureStorageClient created successfully");
  app.app.manage(std::make_shared<lumen_day::AffirmationService>(*client, *storage, time::system_clock()));
  console.out("✅ AffirmationService initialized");
}

// In the order in which the hook runs them. Later subsystems add theirs here:
// the states of git clean-up, smart home, buzzer, routine sessions and
// affirmations, and the buzzer system after the environment.
constexpr SetupStep kSteps[] = {
    {"release_management", &release_management_step, true},
    {"deep_links", &deep_links_step, true},
    {"database", &database_step},
    {"database_connect", &database_connect_step, true},
    {"git_cleanup_state", &git_cleanup_state_step},
    {"tuya_state", &tuya_state_step},
    {"buzzer_states", &buzzer_states_step},
    {"lumen_day", &lumen_day_step},
    {"supabase_environment", &copy_supabase_environment},
    {"dotenv", &dotenv_step},
    {"buzzer_system", &buzzer_system_step},
};

}  // namespace

std::span<const SetupStep> setup_steps() { return kSteps; }

void register_deep_link_schemes(Application&, const Console& console) {
  console.out("🔗 Registering deep links...");
  if (auto s = write_scheme_handler(); !s)
    console.out("❌ Deep link registration failed: " + s.error().text());
  else
    console.out("✅ Deep links registered successfully");
}

void copy_supabase_environment(Application&, const Console& console) {
  console.out("🔑 Setting up Supabase environment variables...");
  auto store = store::Store::open("halvo_supabase_store.json");
  if (!store) {
    console.out("❌ Failed to load Supabase store: " + store.error().text());
    return;
  }
  console.out("✅ Supabase store loaded successfully");
  for (std::string key : {"SUPABASE_URL", "SUPABASE_KEY"}) {
    auto v = (*store)->get(key);
    if (v && v->is_string()) {
      env::set_overlay(key, v->get<std::string>());
      console.out("✅ " + key + " environment variable set");
    } else {
      console.out("⚠️ " + key + " not found in store");
    }
  }
}

void app_setup_hook(Application& app, const Console& console, SetupFor purpose) {
  for (const auto& step : setup_steps())
    if (purpose == SetupFor::instance || !step.instance_only) step.run(app, console);
  console.out("🎉 Halvo application setup completed successfully!");
}

}  // namespace halvo::app
