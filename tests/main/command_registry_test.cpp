// The registry as the rooms assemble it at start-up: every command once,
// found by its exact name, with its parameters in declared order.
#include <set>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "main/application.h"
#include "platform/shell/registry.h"
#include "testkit/pinned_listing.h"

using namespace halvo;
using namespace halvo::shell;

namespace {

// Each test gets a freshly built Application and reads the registry through its dispatcher; no
// command is run. The tests check totals per mode against pinned counts, then lookup by exact
// name, then the keys and kinds of parameters. Lookups return pointers, with null for an unknown
// name.
class CommandRegistry : public ::testing::Test {
 protected:
  app::Application application;
  const Registry& registry() const { return application.dispatcher.registry(); }
};

// As many commands of each mode as the pinned listing holds (scripts/pin-commands).
TEST_F(CommandRegistry, HoldsEveryCommandOnceWithItsMode) {
  const auto pinned = test::pinned_command_counts();
  const auto& all = registry().all();
  ASSERT_EQ(all.size(), pinned.all);
  // The views point at names held by the registry's commands, which the fixture keeps alive for
  // the whole test.
  std::set<std::string_view> names;
  std::size_t async = 0, sync = 0;
  for (const auto* c : all) {
    names.insert(c->name);
    (c->mode == Mode::Async ? async : sync)++;
    EXPECT_FALSE(c->subsystem.name.empty()) << c->name;
    // Compares addresses, not names: if two entries shared a name, a lookup could return only one
    // of them and the other would fail here.
    EXPECT_EQ(registry().find(c->name), c);
  }
  // The set drops repeats, so a size equal to the full count means that no name occurs twice.
  EXPECT_EQ(names.size(), pinned.all);
  EXPECT_EQ(async, pinned.async);
  EXPECT_EQ(sync, pinned.sync);
}

TEST_F(CommandRegistry, MatchesExactNamesOnly) {
  ASSERT_NE(registry().find("get_workspace_names_cmd"), nullptr);
  // Near misses: a capital letter, a trailing space, a missing suffix, an empty name and a bare
  // prefix must all yield null.
  for (std::string_view n : {"Get_workspace_names_cmd", "get_workspace_names_cmd ", "get_workspace_names", "", "get_",
                             "get_session_inputs", "save_session_input"})
    EXPECT_EQ(registry().find(n), nullptr) << '"' << n << '"';
  // Names that differ only by an ending are different commands.
  auto* a = registry().find("export_analysis_results");
  auto* b = registry().find("export_analysis_results_command");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->mode, Mode::Async);
  EXPECT_EQ(b->mode, Mode::Sync);
  // Fatal on purpose, since index 2 below needs three parameters.
  ASSERT_EQ(a->params.size(), 3u);
  EXPECT_EQ(a->params[2].key, "outputPath");
}

TEST_F(CommandRegistry, KeepsDeclaredParameterOrder) {
  struct Case {
    std::string_view name;
    std::vector<std::string_view> keys;
  };
  // Vector comparison checks length and order together, so an extra, missing or swapped key fails.
  // The empty list demands a command without parameters.
  for (const Case& c : std::vector<Case>{
           {"execute_cleanup_step", {"step", "options", "state"}},
           {"execute_postbuild", {"request", "app"}},
           {"complete_step", {"sessionManager", "app", "step"}},
           {"handle_oauth_callback", {"app", "code", "state"}},
           {"is_tracking_active", {}},
           {"save_birthdate", {"app", "date"}},
       }) {
    auto* command = registry().find(c.name);
    ASSERT_NE(command, nullptr) << c.name;
    std::vector<std::string_view> keys;
    for (auto& p : command->params) keys.push_back(p.key);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
  auto* scal = registry().find("analyze_code_scalability_command");
  ASSERT_EQ(scal->params.size(), 11u);
  EXPECT_EQ(scal->params.front().key, "targetPath");
  EXPECT_EQ(scal->params.back().kind, ParamKind::Window);
  EXPECT_EQ(registry().find("handle_oauth_callback")->params[2].kind, ParamKind::Json);
  EXPECT_EQ(registry().find("set_buzzer_color")->params[0].kind, ParamKind::OptionalJson);
}

}  // namespace
