#pragma once
// Routes each call to the handler its subsystem declared. A name that no
// room declared is not handled: the caller answers "command {name} not found".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/app.h"
#include "platform/shell/call.h"
#include "platform/shell/command.h"
#include "platform/shell/payload.h"
#include "platform/shell/registry.h"
#include "support/result.h"

namespace halvo::shell {

// Receives the answer of one call: JSON text, or the error text.
using Responder = std::function<void(Result<std::string>)>;

// "command {name} not found" (a long name by its start)
std::string not_found_text(std::string_view name);

class Dispatcher {
 public:
  explicit Dispatcher(App& app);
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Adds one command to the registry (rooms do, through shell::Room). Add
  // every command before the first call. Throws std::logic_error for what
  // Registry::add refuses, a name declared twice among them (faults of the
  // program, found as it starts).
  void add(CommandEntry command) { registry_.add(std::move(command)); }

  const Registry& registry() const { return registry_; }
  const CommandEntry* find(std::string_view name) const { return registry_.find(name); }

  bool is_bound(std::string_view name) const { return find(name) != nullptr; }
  // Names of every declared command, in registry order.
  std::vector<std::string_view> bound_names() const;

  // Routes one call. Returns false when no command of that name is handled
  // (the responder is dropped uncalled). Otherwise the responder is called
  // exactly once: a synchronous command answers on this thread before
  // dispatch returns, an asynchronous one from a worker later (or here with
  // an error answer when no worker is free and no thread can be started).
  // An exception escaping a handler becomes an error answer.
  bool dispatch(std::string_view name, Payload payload, Responder respond, Window* window = nullptr);

  // dispatch() and wait for the answer; a name that is not handled answers
  // not_found_text(name).
  Result<std::string> invoke(std::string_view name, Payload payload = {}, Window* window = nullptr);

  App& app() { return app_; }

 private:
  App& app_;
  Registry registry_;
};

}  // namespace halvo::shell
