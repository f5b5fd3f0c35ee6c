#include "platform/shell/dispatcher.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/memory/idle_give_back.h"
#include "platform/shell/brief_spin.h"
#include "platform/shell/runtime.h"
#include "support/text/quoted_start.h"

namespace halvo::shell {
namespace {

constexpr std::string_view kTrackingActive = "is_tracking_active";

std::size_t index_of(const CommandEntry* command) {
  return static_cast<std::size_t>(command - command_registry().data());
}

// Runs the handler; nothing escapes it.
Result<std::string> run_guarded(const Handler& handler, Call& call) {
  try {
    return handler(call);
  } catch (const json::Value::exception& e) {
    return fail(fmt::format("failed to serialize the answer of command {}: {}", call.command(), e.what()));
  } catch (const std::exception& e) {
    return fail(fmt::format("command {} failed: {}", call.command(), e.what()));
  } catch (...) {
    return fail(fmt::format("command {} failed", call.command()));
  }
}

// Lets go of a payload that a call no longer needs: a light one here, any
// other on a blocking worker, so that the thread that delivered the call (for
// calls through a running instance, the event loop) spends nothing on it that
// grows with its size. With no worker to spare it goes here.
void let_go(Payload payload) {
  if (payload.light()) return;
  // A task that is refused is let go here, and its payload with it.
  (void)spawn_blocking([held = std::make_shared<Payload>(std::move(payload))]() mutable { held.reset(); });
}

// The answer of one call that invoke() waits for. Short calls answer within
// microseconds, so the waiter spins a moment before it sleeps on the flag.
class AnswerSlot {
 public:
  void set(Result<std::string> r) {
    value_.emplace(std::move(r));
    ready_.store(true, std::memory_order_release);
    ready_.notify_one();
  }
  Result<std::string> take() {
    spin_until([this] { return ready_.load(std::memory_order_acquire); }, std::chrono::microseconds(50));
    ready_.wait(false, std::memory_order_acquire);
    return std::move(*value_);
  }

 private:
  std::atomic<bool> ready_{false};
  std::optional<Result<std::string>> value_;
};

}  // namespace

std::string not_found_text(std::string_view name) {
  return fmt::format("command {} not found", text::quoted_start(name));
}

Dispatcher::Dispatcher(App& app)
    : app_(app), handlers_(command_registry().size()), lanes_(command_registry().size(), Lane::shared) {}

void Dispatcher::bind(std::string_view name, Handler handler, Lane lane) {
  const CommandEntry* command = find_command(name);
  if (!command) throw std::logic_error(fmt::format("command {} is not in the command registry", name));
  if (name == kTrackingActive) throw std::logic_error("is_tracking_active is answered by the dispatcher");
  auto& slot = handlers_[index_of(command)];
  if (slot) throw std::logic_error(fmt::format("command {} is bound twice", name));
  if (!handler) throw std::logic_error(fmt::format("command {} bound to an empty handler", name));
  slot = std::move(handler);
  lanes_[index_of(command)] = lane;
}

bool Dispatcher::is_bound(std::string_view name) const {
  const CommandEntry* command = find_command(name);
  if (!command) return false;
  return name == kTrackingActive || static_cast<bool>(handlers_[index_of(command)]);
}

std::vector<std::string_view> Dispatcher::bound_names() const {
  std::vector<std::string_view> out;
  for (const auto& command : command_registry())
    if (command.name == kTrackingActive || handlers_[index_of(&command)]) out.push_back(command.name);
  return out;
}

// g++ 12 at -O2 warns that the moved payload's JSON type tag "may be used
// uninitialized" once the task's move of the payload is inlined here; every
// Payload is constructed with a value, so the warning is false.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
bool Dispatcher::dispatch(std::string_view name, Payload payload, Responder respond, Window* window) {
  const CommandEntry* command = find_command(name);
  if (!command) {
    let_go(std::move(payload));
    return false;
  }
  if (command->name == kTrackingActive) {
    let_go(std::move(payload));
    respond(std::string("false"));
    return true;
  }
  const Handler& handler = handlers_[index_of(command)];
  if (!handler) {
    let_go(std::move(payload));
    return false;
  }
  Window& win = window ? *window : app_.main_window();
  // The call names the command by the registry's own text, which outlives it.
  if (command->mode == Mode::Sync) {
    const memory::CallInFlight running;
    Call call(command->name, std::move(payload), app_, win);
    respond(run_guarded(handler, call));
    let_go(std::move(call).take_payload());
    return true;
  }
  // A command without JSON arguments never looks at the payload: its task
  // holds none, and the payload goes once the task has started.
  Payload unused;
  if (!command->takes_json()) std::swap(unused, payload);
  auto start = lanes_[index_of(command)] == Lane::blocking ? spawn_blocking : spawn;
  // The responder is shared, so a task that is refused leaves it here to answer.
  auto responder = std::make_shared<Responder>(std::move(respond));
  auto running = std::make_shared<const memory::CallInFlight>();
  auto started = start([&handler, command, &app = app_, &win, payload = std::move(payload), responder,
                        running]() mutable {
    Call call(command->name, std::move(payload), app, win);
    auto result = run_guarded(handler, call);
    try {
      (*responder)(std::move(result));
    } catch (...) {
      // The caller has gone; nothing else to tell.
    }
  });
  if (!started) (*responder)(fail(fmt::format("command {} failed: {}", command->name, started.error())));
  let_go(std::move(unused));
  return true;
}

#pragma GCC diagnostic pop

Result<std::string> Dispatcher::invoke(std::string_view name, Payload payload, Window* window) {
  // A synchronous command answers on this thread: no promise to wait on.
  const CommandEntry* command = find_command(name);
  if (command && command->mode == Mode::Sync && command->name != kTrackingActive) {
    const Handler& handler = handlers_[index_of(command)];
    if (!handler) return fail(not_found_text(name));
    Call call(command->name, std::move(payload), app_, window ? *window : app_.main_window());
    return run_guarded(handler, call);
  }
  auto slot = std::make_shared<AnswerSlot>();
  if (!dispatch(name, std::move(payload), [slot](Result<std::string> r) { slot->set(std::move(r)); }, window))
    return fail(not_found_text(name));
  return slot->take();
}

}  // namespace halvo::shell
