#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "domains/logging/log.h"
#include "main/application.h"
#include "main/cli.h"
#include "main/command_line.h"
#include "main/instance_verbs.h"
#include "main/console.h"
#include "main/file_size_signal.h"
#include "main/heap_tuning.h"
#include "main/panic.h"
#include "main/setup_hook.h"
#include "main/startup.h"
#include "main/termination_signals.h"
#include "platform/memory/retained_heap.h"
#include "platform/shell/bridge.h"
#include "platform/shell/registry.h"
#include "support/json/json.h"

namespace halvo::app {
namespace {

// The running instance, if one listens. A socket folder or a server that fails
// the bridge's checks ends this process with the reason: nothing is sent to it.
std::optional<shell::bridge::Client> running_instance() {
  auto found = find_running_instance();
  if (!found) {
    print_line(stderr, found.error().text());
    exit_process(1);
  }
  return std::move(*found);
}

int invoke(const std::string& name, const std::optional<std::string>& argument, bool as_bytes) {
  auto given = invoke_argument(argument, as_bytes);
  if (!given) return 2;
  if (auto client = running_instance()) return print_answer(*client, name, std::move(*given));
  // No instance runs: answer in this process, with the set-up done quietly.
  // Interrupted, it ends the children the call started before it goes.
  watch_termination_signals(end_by_signal);
  auto* application = new Application;
  log::start_logging();
  app_setup_hook(*application, Console::silent(), SetupFor::one_call);
  auto answer = application->dispatcher.invoke(name, std::move(given->payload));
  // Cut short by a signal: the process ends by it, not with the answer of a call whose children were ended.
  if (ending_by_signal()) wait_for_the_signals_end();
  return print_answer(answer);
}

// A verb that needs the running instance.
template <typename Verb>
int with_instance(Verb verb) {
  auto client = running_instance();
  if (!client) return no_running_instance();
  return verb(*client);
}

std::string_view kind_name(shell::ParamKind k) {
  switch (k) {
    case shell::ParamKind::Json: return "json";
    case shell::ParamKind::OptionalJson: return "optional";
    case shell::ParamKind::AppHandle: return "app";
    case shell::ParamKind::Window: return "window";
    case shell::ParamKind::State: return "state";
  }
  return "json";
}

}  // namespace

std::string commands_listing(bool as_json) {
  Application application;
  const auto& d = application.dispatcher;
  if (as_json) {
    json::OrderedValue all = json::OrderedValue::array();
    for (const auto* c : d.registry().all()) {
      json::OrderedValue params = json::OrderedValue::array();
      for (const auto& p : c->params) params.push_back({{"key", p.key}, {"kind", kind_name(p.kind)}});
      all.push_back({{"name", c->name},
                     {"subsystem", c->subsystem.number},
                     {"owner", c->subsystem.name},
                     {"mode", shell::mode_name(c->mode)},
                     {"params", std::move(params)},
                     {"bound", d.is_bound(c->name)}});
    }
    return all.dump();
  }
  std::string out;
  for (const auto* c : d.registry().all()) {
    std::string params;
    for (const auto& p : c->params) {
      if (!params.empty()) params += ", ";
      // JSON arguments by key ("notes?" when optional), handle-like ones in angle brackets.
      if (p.kind == shell::ParamKind::Json) params += p.key;
      else if (p.kind == shell::ParamKind::OptionalJson) params += fmt::format("{}?", p.key);
      else params += fmt::format("<{}>", p.key);
    }
    out += fmt::format("{:<45} {:>2} {:<45} {:<5} {:<7} {}\n", c->name, c->subsystem.number, c->subsystem.name,
                       shell::mode_name(c->mode), d.is_bound(c->name) ? "bound" : "unbound", params);
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace halvo::app

int halvo_main(int argc, char** argv) {
  using namespace halvo::app;
  ignore_file_size_signal();
  drop_heap_tuning_from_environment();
  install_panic_report();
  halvo::memory::keep_freed_memory();
  CommandLine line;
  try {
    line.cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return line.cli.exit(e);
  }

  int rc = 0;
  if (*line.invoke_cmd) {
    rc = invoke(line.name, line.argument, line.as_bytes);
  } else if (*line.events_cmd) {
    rc = with_instance([](auto& c) { return follow_events(c); });
  } else if (*line.commands_cmd) {
    std::puts(commands_listing(line.as_json).c_str());
  } else if (*line.window_cmd) {
    rc = with_instance([&](auto& c) { return show_window(c, line.label); });
  } else if (*line.exit_cmd) {
    rc = with_instance([&](auto& c) { return request_exit(c, line.code); });
  } else {
    std::vector<std::string> args{argc > 0 ? argv[0] : "halvo"};
    args.insert(args.end(), line.urls.begin(), line.urls.end());
    app_main(args);
  }
  exit_process(rc);
}
