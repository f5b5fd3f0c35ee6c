// Every bound command, called with payloads it does not expect, answers a
// value or an error text: none crashes or hangs. Commands are picked up from
// the dispatcher, so each one is covered as soon as its subsystem binds it.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "domains/logging/log.h"
#include "main/application.h"
#include "main/cli.h"
#include "main/setup_hook.h"
#include "platform/shell/answer_frame.h"
#include "platform/env/env.h"
#include "platform/http/services.h"
#include "testkit/pinned_listing.h"
#include "testkit/temp.h"

using namespace halvo;
namespace fs = std::filesystem;

namespace {

// A bound on a hang, generous: under a sanitizer on a busy machine a call that runs a tool takes its time.
constexpr auto kTimeLimit = std::chrono::seconds(120);

// A loopback port on which nothing listens.
int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

struct Sandbox {
  test::ScopedDataDirs dirs;
  test::TempDir home{"halvo-home"};
  test::TempDir work{"halvo-cwd"};
  fs::path old_cwd = fs::current_path();
  std::vector<std::unique_ptr<env::ScopedOverride>> overrides;

  Sandbox() {
    const std::string dead = "http://127.0.0.1:" + std::to_string(closed_port());
    overrides.push_back(std::make_unique<env::ScopedOverride>("HOME", home.str()));
    overrides.push_back(std::make_unique<env::ScopedOverride>("XDG_DATA_HOME", home.str() + "/.local/share"));
    overrides.push_back(std::make_unique<env::ScopedOverride>("XDG_CONFIG_HOME", home.str() + "/.config"));
    overrides.push_back(std::make_unique<env::ScopedOverride>("SUPABASE_URL", dead));
    overrides.push_back(std::make_unique<env::ScopedOverride>("SUPABASE_KEY", "sandbox-key"));
    overrides.push_back(std::make_unique<env::ScopedOverride>("HALVO_FILE_DIALOG_ANSWER", ""));  // never a real dialog
    // Every outside service of the table at a loopback port that refuses (the npm
    // registry too: its setting wins over npm's own configuration).
    for (const auto& service : http::kServices)
      overrides.push_back(std::make_unique<env::ScopedOverride>(http::base_url_env_name(service.name), dead));
    fs::current_path(work.path());
  }
  ~Sandbox() { fs::current_path(old_cwd); }
};

// What the first parameter that can fail must answer for a payload without
// the command's keys (`bytes`: a bytes payload), read in declared order.
// Handle-like parameters cannot fail; a state parameter fails only when its
// type is not registered, which `answer` tells. None: the command may succeed.
std::optional<std::string> expected_argument_error(const shell::CommandEntry& command, bool bytes,
                                                   const Result<std::string>& answer) {
  for (const auto& p : command.params) {
    switch (p.kind) {
      case shell::ParamKind::AppHandle:
      case shell::ParamKind::Window:
        break;
      case shell::ParamKind::State:
        if (!answer && answer.error().text().starts_with("state not managed for field `" + std::string(p.key) + "`"))
          return answer.error().text();
        break;
      case shell::ParamKind::OptionalJson:
        if (!bytes) break;
        [[fallthrough]];
      case shell::ParamKind::Json:
        return shell::invalid_args_text(
            command.name, p.key,
            bytes ? fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                command.name, p.key)
                  : fmt::format("command {} missing required key {}", command.name, p.key));
    }
  }
  return std::nullopt;
}

// The walk is long, so it is cut into shards that CTest runs side by side (each
// in a process of its own); a shard takes every kShards-th command. Run whole,
// the shards share one sandbox and one application.
constexpr int kShards = 8;

class RegistryWalk : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    sandbox_ = new Sandbox;
    if (!application_) {
      application_ = new app::Application;  // outlives tasks that might still run
      log::start_logging();
      app::app_setup_hook(*application_, app::Console::silent());
    }
  }
  static void TearDownTestSuite() {
    delete sandbox_;
    sandbox_ = nullptr;
  }
  static Sandbox* sandbox_;
  static app::Application* application_;
};
Sandbox* RegistryWalk::sandbox_ = nullptr;
app::Application* RegistryWalk::application_ = nullptr;

TEST_P(RegistryWalk, EveryBoundCommandAnswersUnexpectedPayloads) {
  auto* application = application_;
  const std::vector<std::pair<std::string, shell::Payload>> payloads{
      {"{}", shell::Payload::json(json::Value::object())},
      {"[]", shell::Payload::json(json::Value::array())},
      {"\"x\"", shell::Payload::json("x")},
      {"bytes", shell::Payload::bytes(std::string("\x00\xff{", 3))},
  };
  const auto all = application->dispatcher.bound_names();
  ASSERT_FALSE(all.empty());
  std::vector<std::string> names;
  for (std::size_t i = GetParam(); i < all.size(); i += kShards) names.emplace_back(all[i]);
  for (auto name : names) {
    // A command without arguments never reads its payload: one call tells what four would.
    const auto& params = application->dispatcher.find(name)->params;
    const bool reads_payload = std::any_of(params.begin(), params.end(), [](const auto& p) {
      return p.kind == shell::ParamKind::Json || p.kind == shell::ParamKind::OptionalJson;
    });
    for (const auto& [label, payload] : payloads) {
      if (!reads_payload && label != "{}") continue;
      auto promise = std::make_shared<std::promise<Result<std::string>>>();
      auto answer = promise->get_future();
      bool handled = application->dispatcher.dispatch(
          name, payload, [promise](Result<std::string> r) { promise->set_value(std::move(r)); });
      ASSERT_TRUE(handled) << name;
      if (answer.wait_for(kTimeLimit) != std::future_status::ready) {
        ADD_FAILURE() << name << " with " << label << " did not answer within the time limit";
        continue;
      }
      auto r = answer.get();
      // {}, [] and "x" hold none of the keys: the first required argument is missing.
      if (auto expected = expected_argument_error(*application->dispatcher.find(name), label == "bytes", r)) {
        EXPECT_EQ(r ? "success " + *r : r.error().text(), *expected) << name << " with " << label;
        continue;
      }
      if (r) {
        // What the bridge frames as it is: one JSON value on one line.
        auto fault = shell::bridge::answer_fault(*r);
        EXPECT_FALSE(fault) << name << " with " << label << " answered " << *fault << ": " << r->substr(0, 200);
      } else {
        EXPECT_FALSE(r.error().text().empty()) << name << " with " << label;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RegistryWalk, ::testing::Range(0, kShards));

TEST(CommandListing, ListsTheWholeRegistryAndEveryBoundHandler) {
  const auto pinned = test::pinned_command_counts();
  auto listing = json::Value::parse(app::commands_listing(true));
  ASSERT_EQ(listing.size(), pinned.all);
  std::size_t async = 0, sync = 0;
  std::set<std::string> listed_bound;
  for (const auto& c : listing) {
    (c["mode"] == "async" ? async : sync)++;
    EXPECT_FALSE(c["owner"].get<std::string>().empty());
    if (c["bound"].get<bool>()) listed_bound.insert(c["name"].get<std::string>());
  }
  EXPECT_EQ(async, pinned.async);
  EXPECT_EQ(sync, pinned.sync);
  app::Application application;
  std::set<std::string> bound;
  for (auto n : application.dispatcher.bound_names()) bound.emplace(n);
  EXPECT_EQ(listed_bound, bound);
  EXPECT_TRUE(bound.contains("is_tracking_active"));
  auto text = app::commands_listing(false);
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), pinned.all - 1);
}

}  // namespace
