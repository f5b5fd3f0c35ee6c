#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "domains/logging/log.h"
#include "main/application.h"
#include "main/cli.h"
#include "main/console.h"
#include "main/panic.h"
#include "main/setup_hook.h"
#include "main/startup.h"
#include "platform/shell/bridge.h"
#include "platform/shell/registry.h"
#include "support/json/json.h"

namespace halvo::app {
namespace {

namespace bridge = shell::bridge;

void print_line(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

// The running instance, if one listens. A socket folder or a server that fails
// the bridge's checks ends this process with the reason: nothing is sent to it.
std::optional<bridge::Client> running_instance() {
  auto socket = bridge::default_socket_path();
  if (!socket) return std::nullopt;
  auto client = bridge::Client::find(*socket);
  if (!client) {
    print_line(stderr, client.error());
    exit_process(1);
  }
  return std::move(*client);
}

int print_answer(const Result<std::string>& answer) {
  if (answer) {
    print_line(stdout, *answer);
    return 0;
  }
  print_line(stderr, answer.error());
  return 1;
}

int invoke(const std::string& name, const std::optional<std::string>& argument, bool as_bytes) {
  shell::Payload payload;
  if (as_bytes) {
    payload = shell::Payload::bytes(argument.value_or(""));
  } else if (argument) {
    auto v = json::parse(*argument);
    if (!v) {
      print_line(stderr, "the argument of `halvo invoke` is not JSON text: " + *argument + " (" + v.error() + ")");
      return 2;
    }
    payload = shell::Payload::json(std::move(*v));
  }
  if (auto client = running_instance()) return print_answer(client->invoke(name, payload));
  // No instance runs: answer in this process, with the set-up done quietly.
  auto* application = new Application;
  log::start_logging();
  app_setup_hook(*application, Console::silent());
  return print_answer(application->dispatcher.invoke(name, std::move(payload)));
}

int follow_events() {
  auto client = running_instance();
  if (!client) {
    print_line(stderr, "no running instance of halvo");
    return 1;
  }
  auto s = client->follow_events([](const shell::Event& e) {
    // The payload is shown as it was emitted, so its keys keep their order.
    const bool is_json = json::parse(e.payload).has_value();
    print_line(stdout, "{\"event\":" + json::quote(e.name) + ",\"payload\":" +
                           (is_json ? e.payload : json::quote(e.payload)) + "}");
    return true;
  }, [] { print_line(stderr, "Following the events of the running instance"); });
  if (!s) {
    print_line(stderr, s.error());
    return 1;
  }
  return 0;
}

int show_window(const std::string& label) {
  auto client = running_instance();
  if (!client) {
    print_line(stderr, "no running instance of halvo");
    return 1;
  }
  auto w = client->window(label);
  if (!w) {
    print_line(stderr, w.error());
    return 1;
  }
  print_line(stdout, w->dump());
  return 0;
}

int request_exit(int code) {
  auto client = running_instance();
  if (!client) {
    print_line(stderr, "no running instance of halvo");
    return 1;
  }
  if (auto s = client->request_exit(code); !s) {
    print_line(stderr, s.error());
    return 1;
  }
  return 0;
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
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& c : shell::command_registry()) {
      nlohmann::ordered_json params = nlohmann::ordered_json::array();
      for (const auto& p : c.params) params.push_back({{"key", p.key}, {"kind", kind_name(p.kind)}});
      all.push_back({{"name", c.name},
                     {"subsystem", c.subsystem},
                     {"owner", shell::subsystem_name(c.subsystem)},
                     {"mode", shell::mode_name(c.mode)},
                     {"params", std::move(params)},
                     {"bound", d.is_bound(c.name)}});
    }
    return all.dump();
  }
  std::string out;
  for (const auto& c : shell::command_registry()) {
    std::string params;
    for (const auto& p : c.params) {
      if (!params.empty()) params += ", ";
      // JSON arguments by key ("notes?" when optional), handle-like ones in angle brackets.
      if (p.kind == shell::ParamKind::Json) params += p.key;
      else if (p.kind == shell::ParamKind::OptionalJson) params += fmt::format("{}?", p.key);
      else params += fmt::format("<{}>", p.key);
    }
    out += fmt::format("{:<45} {:>2} {:<45} {:<5} {:<7} {}\n", c.name, c.subsystem, shell::subsystem_name(c.subsystem),
                       shell::mode_name(c.mode), d.is_bound(c.name) ? "bound" : "unbound", params);
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace halvo::app

int halvo_main(int argc, char** argv) {
  using namespace halvo::app;
  install_panic_report();
  CLI::App cli{"Halvo: your data, simplified. Without a subcommand, runs the application; a URL of the scheme "
               "halvo:// is handed to the running instance.",
               "halvo"};
  cli.require_subcommand(0, 1);
  std::vector<std::string> urls;
  cli.add_option("urls", urls, "URLs to hand to the running instance (deep links)");

  auto* invoke_cmd = cli.add_subcommand(
      "invoke", "Call one command (on the running instance, else in this process); prints the JSON answer, or the "
                "error text on stderr with exit code 1");
  std::string name;
  std::optional<std::string> argument;
  bool as_bytes = false;
  invoke_cmd->add_option("name", name, "command name")->required();
  invoke_cmd->add_option("json", argument, "the arguments as one JSON value (default {})");
  invoke_cmd->add_flag("--bytes", as_bytes, "send the argument text as a raw bytes payload");

  auto* events_cmd = cli.add_subcommand("events", "Follow the events of the running instance, one JSON line each");

  auto* commands_cmd = cli.add_subcommand(
      "commands", "List every command: name, owning subsystem, mode, parameters and whether its handler is bound");
  bool as_json = false;
  commands_cmd->add_flag("--json", as_json, "as a JSON array");

  auto* window_cmd = cli.add_subcommand("window", "Show a window record of the running instance");
  std::string label = "main";
  window_cmd->add_option("label", label, "window label (default main)");

  auto* exit_cmd = cli.add_subcommand("exit", "Ask the running instance to exit with CODE (default 0)");
  int code = 0;
  exit_cmd->add_option("code", code, "exit code (0 to 255)")->check(CLI::Range(0, 255));

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }

  int rc = 0;
  if (*invoke_cmd) {
    rc = invoke(name, argument, as_bytes);
  } else if (*events_cmd) {
    rc = follow_events();
  } else if (*commands_cmd) {
    std::puts(commands_listing(as_json).c_str());
  } else if (*window_cmd) {
    rc = show_window(label);
  } else if (*exit_cmd) {
    rc = request_exit(code);
  } else {
    std::vector<std::string> args{argc > 0 ? argv[0] : "halvo"};
    args.insert(args.end(), urls.begin(), urls.end());
    app_main(args);
  }
  exit_process(rc);
}
