#pragma once
// The set-up hook: runs once on the event-loop thread before the first run
// event. Its steps run in list order; each prints its own lines, and no
// failure stops the hook.
#include <span>
#include <string_view>

#include "main/application.h"
#include "main/console.h"

namespace halvo::app {

struct SetupStep {
  std::string_view name;
  void (*run)(Application& app, const Console& console);
  // Only a running instance needs it (background checks that start children,
  // the desktop's registration); a single call answered in-process skips it.
  bool instance_only = false;
};

// What the hook sets up for: the running application, or one call answered
// in this process (`halvo invoke` without a running instance).
enum class SetupFor { instance, one_call };

// The steps in order. A subsystem adds its step at its place in the list
// (setup_hook.cpp).
std::span<const SetupStep> setup_steps();

// Runs every step (for one call, those it needs), then prints the completion line.
void app_setup_hook(Application& app, const Console& console, SetupFor purpose = SetupFor::instance);

// Steps of the shell itself, public for tests.
void register_deep_link_schemes(Application& app, const Console& console);
void copy_supabase_environment(Application& app, const Console& console);

}  // namespace halvo::app
