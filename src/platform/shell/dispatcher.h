#pragma once
// Routes each call to the handler its subsystem bound. A name outside the
// command registry, or one whose handler is not bound yet, is not handled:
// the caller answers "command {name} not found". `is_tracking_active` is
// answered here with "false".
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

  // Binds the handler of a registered command. Bind every handler before the
  // first call. Throws std::logic_error for a name outside the registry or a
  // name bound twice (both are faults of the program, found by its tests).
  // `lane` says where an asynchronous command runs (see Lane).
  void bind(std::string_view name, Handler handler, Lane lane = Lane::shared);

  bool is_bound(std::string_view name) const;
  // Names with a bound handler, `is_tracking_active` included, in registry order.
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
  std::vector<Handler> handlers_;  // by registry index
  std::vector<Lane> lanes_;        // by registry index
};

}  // namespace halvo::shell
