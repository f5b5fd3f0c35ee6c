#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "main/application.h"
#include "main/panic.h"
#include "main/setup_hook.h"
#include "main/startup.h"
#include "domains/productivity/lumen_day/core/affirmation_service.h"
#include "domains/productivity/lumen_day/core/journal_service.h"
#include "domains/productivity/lumen_day/core/session_manager.h"
#include "domains/admin/git/cleanup/interface/app_state.h"
#include "domains/smarthome/tuya/models/tuya_state.h"
#include "platform/env/env.h"
#include "platform/store/store.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

using namespace halvo;
using namespace halvo::app;
namespace fs = std::filesystem;

namespace {

TEST(Startup, PreparesTheLogDirectoryOnce) {
  test::ScopedDataDirs dirs;
  test::CapturedConsole first, second;
  auto dir = prepare_log_directory(first.console());
  EXPECT_EQ(dir, dirs.local() / "Halvo" / "debug");
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(first.out(), (std::vector<std::string>{"📁 Log directory: \"" + dir.string() + "\"", "✅ Created log directory"}));
  prepare_log_directory(second.console());
  EXPECT_EQ(second.out().size(), 1u);  // exists: no creation line
}

TEST(Startup, ReportsALogDirectoryThatCannotBeCreated) {
  test::ScopedDataDirs dirs;
  fs::create_directories(dirs.local());
  std::ofstream(dirs.local() / "Halvo") << "a file in the way";
  test::CapturedConsole captured;
  prepare_log_directory(captured.console());
  ASSERT_EQ(captured.err().size(), 1u);
  EXPECT_TRUE(captured.err()[0].starts_with("❌ Failed to create log directory: Os { code: ")) << captured.err()[0];
  EXPECT_EQ(os_error_text(13), "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }");
}

TEST(Panic, ReportsTheMessageOfWhatWasThrown) {
  auto msg = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return panic_message(std::current_exception());
    }
  };
  EXPECT_EQ(msg(std::runtime_error("formatted 42")), "formatted 42");
  EXPECT_EQ(msg("a literal"), "a literal");
  EXPECT_EQ(msg(std::string("a text")), "a text");
  EXPECT_EQ(msg(7), "<nicht interpretierbar>");
  EXPECT_EQ(panic_message(nullptr), "<nicht interpretierbar>");
  EXPECT_EQ(panic_report(nullptr, false), "💥 PANIC: <nicht interpretierbar>\n📍 BACKTRACE: disabled backtrace");
}

TEST(PanicDeathTest, AnUncaughtExceptionInAnyThreadIsReportedAndEndsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_panic_report();
        std::thread([] { throw std::runtime_error("boom in thread"); }).join();
      },
      ::testing::ExitedWithCode(101), "PANIC: boom in thread\n.*BACKTRACE: disabled backtrace");
}

constexpr std::string_view kReleaseCheckLine = "✅ Release Management System initialized successfully";

class SetupHookTest : public ::testing::Test {
 protected:
  test::ScopedDataDirs dirs;
  test::CapturedConsole captured;
  Application application;

  // The release check writes its line from its own task; the console must
  // outlive it.
  ~SetupHookTest() override { (void)release_check_done(); }

  // True at once when the hook's release step did not run.
  bool release_check_done() {
    // A bound on a hang, generous: the check's task may wait long for a busy machine.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         std::chrono::steady_clock::now() < until;) {
      auto lines = captured.out();
      auto has = [&](std::string_view l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
      if (!has("🚀 Initializing Release Management System...") || has(kReleaseCheckLine)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The hook's own lines, in order, once the release check has reported.
  std::vector<std::string> out() {
    EXPECT_TRUE(release_check_done());
    auto lines = captured.out();
    std::erase(lines, std::string(kReleaseCheckLine));
    return lines;
  }

  void store(const json::Value& entries) {
    auto s = store::Store::open("halvo_supabase_store.json");
    ASSERT_THAT(s, halvo::test::IsOk());
    for (auto& [k, v] : entries.items()) (*s)->set(k, v);
  }
  std::vector<std::string> env_lines() {
    std::vector<std::string> out;
    bool on = false;
    for (auto& l : this->out()) {
      if (l.starts_with("🔑")) on = true;
      if (l.starts_with("🔊")) on = false;  // the buzzer system follows the environment
      if (on && !l.starts_with("🎉")) out.push_back(l);
    }
    return out;
  }
};

TEST_F(SetupHookTest, RunsItsStepsInOrderAndEndsWithTheCompletionLine) {
  env::ScopedOverride url("SUPABASE_URL", std::nullopt), key("SUPABASE_KEY", std::nullopt);
  app_setup_hook(application, captured.console());
  auto out = this->out();
  ASSERT_GE(out.size(), 7u);
  EXPECT_EQ(out[0], "🚀 Initializing Release Management System...");
  EXPECT_EQ(out[1], "✅ Release Management commands registered successfully");
  EXPECT_EQ(out[2], "🔗 Registering deep links...");
  EXPECT_EQ(out[3], "✅ Deep links registered successfully");
  EXPECT_EQ(std::vector<std::string>(out.begin() + 4, out.begin() + 7),
            (std::vector<std::string>{"🔗 Initializing database connection...",
                                      "❌ Database connection pool initialization failed: ❌ DATABASE_URL fehlt im Store",
                                      "✅ Database initialization completed"}));
  EXPECT_EQ(out.back(), "🎉 Halvo application setup completed successfully!");
  EXPECT_EQ(env_lines(), (std::vector<std::string>{"🔑 Setting up Supabase environment variables...",
                                                   "✅ Supabase store loaded successfully",
                                                   "⚠️ SUPABASE_URL not found in store",
                                                   "⚠️ SUPABASE_KEY not found in store"}));
  EXPECT_FALSE(env::get("SUPABASE_URL"));
  auto entry = test::read_file(dirs.local() / "applications" / "com.halvo.app.url-handler.desktop");
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/halvo;"), std::string::npos);
}

TEST_F(SetupHookTest, CopiesTextValuesOfTheSupabaseStore) {
  env::ScopedOverride url("SUPABASE_URL", std::nullopt), key("SUPABASE_KEY", std::nullopt);
  store({{"SUPABASE_URL", 5}, {"SUPABASE_KEY", "k e y"}});
  copy_supabase_environment(application, captured.console());
  EXPECT_EQ(env_lines(), (std::vector<std::string>{"🔑 Setting up Supabase environment variables...",
                                                   "✅ Supabase store loaded successfully",
                                                   "⚠️ SUPABASE_URL not found in store",
                                                   "✅ SUPABASE_KEY environment variable set"}));
  EXPECT_FALSE(env::get("SUPABASE_URL"));
  EXPECT_EQ(env::get("SUPABASE_KEY"), "k e y");
}

TEST_F(SetupHookTest, AnUnreadableStoreIsReportedAndTheHookGoesOn) {
  env::ScopedOverride url("SUPABASE_URL", std::nullopt), key("SUPABASE_KEY", std::nullopt);
  fs::create_directories(dirs.data());
  std::ofstream(dirs.data() / "halvo_supabase_store.json") << "{broken";
  fs::create_directories(dirs.local());
  std::ofstream(dirs.local() / "applications") << "in the way";
  app_setup_hook(application, captured.console());
  auto out = this->out();
  EXPECT_TRUE(out[3].starts_with("❌ Deep link registration failed: ")) << out[3];
  auto lines = env_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].starts_with("❌ Failed to load Supabase store: ")) << lines[1];
  EXPECT_EQ(out.back(), "🎉 Halvo application setup completed successfully!");
}

// The `.env` file of the working directory is read once by the hook, after the store, and
// fills only what is not set; the step prints nothing.
TEST_F(SetupHookTest, DotenvFillsWhatTheStoreLeftUnset) {
  env::ScopedOverride url("SUPABASE_URL", std::nullopt), key("SUPABASE_KEY", std::nullopt);
  store({{"SUPABASE_URL", "https://stored.example"}});
  test::TempDir project;
  project.write(".env", "SUPABASE_URL=https://file.example\nSUPABASE_KEY=file-key\n");
  fs::create_directories(project / "bin");
  const auto before = fs::current_path();
  fs::current_path(project / "bin");
  app_setup_hook(application, captured.console());
  fs::current_path(before);
  EXPECT_EQ(env::get("SUPABASE_URL"), "https://stored.example");
  EXPECT_EQ(env::get("SUPABASE_KEY"), "file-key");
  EXPECT_EQ(env_lines(), (std::vector<std::string>{"🔑 Setting up Supabase environment variables...",
                                                   "✅ Supabase store loaded successfully",
                                                   "✅ SUPABASE_URL environment variable set",
                                                   "⚠️ SUPABASE_KEY not found in store"}));
}

TEST_F(SetupHookTest, CreatesTheEmptyCleanupStateAfterTheDatabaseStep) {
  env::ScopedOverride url("SUPABASE_URL", std::nullopt), key("SUPABASE_KEY", std::nullopt);
  app_setup_hook(application, captured.console());
  auto out = this->out();
  auto at = std::find(out.begin(), out.end(), "🔧 Initializing Git Cleanup AppState...");
  ASSERT_NE(at, out.end());
  EXPECT_EQ(*(at - 1), "✅ Database initialization completed");
  EXPECT_EQ(*(at + 1), "✅ Git Cleanup AppState initialized");
  auto state = application.app.states().get<cleanup::GitCleanupState>();
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->with([](cleanup::CleanupSlots& s) {
    return !s.git_info && !s.last_analysis && !s.config && !s.working_directory_status && !s.project_type;
  }));
  EXPECT_THAT(application.dispatcher.invoke("simulate_cleanup", shell::Payload::json({{"options", json::Value::array()}})),
              HasError("Repository-Analyse nicht verfügbar"));
}

TEST_F(SetupHookTest, CreatesTheTuyaStateAfterTheCleanupState) {
  env::ScopedOverride url("SUPABASE_URL", std::nullopt), key("SUPABASE_KEY", std::nullopt);
  app_setup_hook(application, captured.console());
  auto out = this->out();
  auto at = std::find(out.begin(), out.end(), "🏠 Initializing Tuya Smart Home State...");
  ASSERT_NE(at, out.end());
  EXPECT_EQ(*(at - 1), "✅ Git Cleanup AppState initialized");
  EXPECT_EQ(*(at + 1), "✅ Tuya Smart Home State initialized");
  auto state = application.app.states().get<tuya::TuyaState>();
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->client.snapshot());
  EXPECT_EQ(json::to_text(state->auto_refresh_config.snapshot()), json::to_text(tuya::AutoRefreshConfig{}));
  EXPECT_EQ(application.dispatcher.invoke("tuya_is_connected", shell::Payload::json(json::Value::object())), "false");
}

// The buzzer states follow the smart-home state; the buzzer system starts after the
// environment, once, whatever MIDI the machine has.
TEST_F(SetupHookTest, RegistersTheBuzzerStatesAndStartsTheBuzzerLast) {
  env::ScopedOverride url("SUPABASE_URL", std::nullopt), key("SUPABASE_KEY", std::nullopt);
  app_setup_hook(application, captured.console());
  auto out = this->out();
  auto at = std::find(out.begin(), out.end(), "🔊 Initializing Buzzer States...");
  ASSERT_NE(at, out.end());
  EXPECT_EQ(*(at - 1), "✅ Tuya Smart Home State initialized");
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 3),
            (std::vector<std::string>{"✅ VessaBuzzerState initialized", "✅ BuzzerState initialized"}));
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(out.end() - 3, out.end() - 1),
            (std::vector<std::string>{"🔊 Initializing Buzzer System...", "✅ Buzzer System initialized successfully"}));
  EXPECT_EQ(application.dispatcher.invoke("start_buzzer", shell::Payload::json(json::Value::object())),
            "\"already initialized\"");
}

TEST_F(SetupHookTest, CreatesTheEmptySessionManagerAfterTheTuyaState) {
  env::ScopedOverride url("SUPABASE_URL", std::nullopt), key("SUPABASE_KEY", std::nullopt);
  app_setup_hook(application, captured.console());
  auto out = this->out();
  auto at = std::find(out.begin(), out.end(), "✨ Initializing LumenDay Services...");
  ASSERT_NE(at, out.end());
  EXPECT_EQ(*(at - 1), "✅ BuzzerState initialized");
  EXPECT_EQ(*(at + 1), "✅ SessionManager initialized");
  ASSERT_TRUE(application.app.states().get<lumen_day::SessionManager>());
  EXPECT_EQ(application.dispatcher.invoke("get_current_session", shell::Payload::json(json::Value::object())),
            "null");
}

TEST_F(SetupHookTest, RegistersTheJournalAndAffirmationServicesWhenTheHostedSettingsArePresent) {
  env::ScopedOverride url("SUPABASE_URL", std::nullopt), key("SUPABASE_KEY", std::nullopt);
  store({{"SUPABASE_URL", "http://127.0.0.1:9"}, {"SUPABASE_KEY", "k"}});
  app_setup_hook(application, captured.console());
  auto out = this->out();
  auto at = std::find(out.begin(), out.end(), "✅ SessionManager initialized");
  ASSERT_NE(at, out.end());
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 6),
            (std::vector<std::string>{"🔐 Initializing AffirmationService...", "✅ SupabaseClient created successfully",
                                      "✅ SecureStorageClient created successfully", "✅ AffirmationService initialized",
                                      "🔑 Setting up Supabase environment variables..."}));
  EXPECT_TRUE(application.app.states().get<lumen_day::JournalService>());
  EXPECT_TRUE(application.app.states().get<lumen_day::AffirmationService>());
  auto client = application.app.states().get<lumen_day::SupabaseClient>();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->rest.base(), "http://127.0.0.1:9/rest/v1");
  EXPECT_TRUE(fs::is_directory(dirs.roaming() / "LumenDay" / "secure_storage"));
}

TEST_F(SetupHookTest, GoesOnWithoutTheRoutineServicesWhenTheHostedSettingsAreMissing) {
  env::ScopedOverride url("SUPABASE_URL", std::nullopt), key("SUPABASE_KEY", std::nullopt);
  app_setup_hook(application, captured.console());
  auto out = this->out();
  auto at = std::find(out.begin(), out.end(), "🔐 Initializing AffirmationService...");
  ASSERT_NE(at, out.end());
  EXPECT_TRUE((at + 1)->starts_with("❌ SupabaseClient initialization failed: ")) << *(at + 1);
  EXPECT_FALSE(application.app.states().get<lumen_day::JournalService>());
  EXPECT_EQ(application.dispatcher.invoke("get_journal_streak", shell::Payload::json(json::Value::object())).error().text(),
            "state not managed for field `journalService` on command `get_journal_streak`: no state of this type is "
            "registered");
}

}  // namespace
