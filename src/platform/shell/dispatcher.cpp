#include "platform/shell/dispatcher.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "platform/memory/idle_give_back.h"
#include "platform/shell/brief_spin.h"
#include "platform/shell/runtime.h"
#include "support/text/quoted_start.h"

namespace halvo::shell {
namespace {

// Runs the handler; nothing escapes it.
Result<std::string> run_handler(const Handler& handler, Call& call) {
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

// The handler's answer, unless it read an argument its command does not
// declare as it read it: then that fault is the answer, whatever the handler
// made of it.
Result<std::string> run_guarded(const Handler& handler, Call& call) {
  auto answer = run_handler(handler, call);
  if (const std::string* misread = call.misread()) return fail(*misread);
  return answer;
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

Dispatcher::Dispatcher(App& app) : app_(app) {}

std::vector<std::string_view> Dispatcher::bound_names() const {
  std::vector<std::string_view> out;
  out.reserve(registry_.size());
  for (const CommandEntry* command : registry_.all()) out.push_back(command->name);
  return out;
}

// g++ 12 at -O2 warns that the moved payload's JSON type tag "may be used
// uninitialized" once the task's move of the payload is inlined here; every
// Payload is constructed with a value, so the warning is false (clang has
// no such warning).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
bool Dispatcher::dispatch(std::string_view name, Payload payload, Responder respond, Window* window) {
  const CommandEntry* command = registry_.find(name);
  if (!command) {
    let_go(std::move(payload));
    return false;
  }
  const Handler& handler = command->handler;
  Window& win = window ? *window : app_.main_window();
  // The call names the command by the registry's own text, which outlives it.
  if (command->mode == Mode::Sync) {
    const memory::CallInFlight running;
    Call call(*command, std::move(payload), app_, win);
    respond(run_guarded(handler, call));
    let_go(std::move(call).take_payload());
    return true;
  }
  // A command without JSON arguments never looks at the payload: its task
  // holds none, and the payload goes once the task has started.
  Payload unused;
  if (!command->takes_json()) std::swap(unused, payload);
  auto start = command->lane == Lane::blocking ? spawn_blocking : spawn;
  // The responder is shared, so a task that is refused leaves it here to answer.
  auto responder = std::make_shared<Responder>(std::move(respond));
  auto running = std::make_shared<const memory::CallInFlight>();
  auto started = start([&handler, command, &app = app_, &win, payload = std::move(payload), responder,
                        running]() mutable {
    Call call(*command, std::move(payload), app, win);
    auto result = run_guarded(handler, call);
    try {
      (*responder)(std::move(result));
    } catch (...) {
      // The caller has gone; nothing else to tell.
    }
  });
  if (!started) (*responder)(fail(started.error().context(fmt::format("command {} failed: ", command->name))));
  let_go(std::move(unused));
  return true;
}

#pragma GCC diagnostic pop

Result<std::string> Dispatcher::invoke(std::string_view name, Payload payload, Window* window) {
  // A synchronous command answers on this thread: no promise to wait on.
  const CommandEntry* command = registry_.find(name);
  if (command && command->mode == Mode::Sync) {
    Call call(*command, std::move(payload), app_, window ? *window : app_.main_window());
    return run_guarded(command->handler, call);
  }
  auto slot = std::make_shared<AnswerSlot>();
  if (!dispatch(name, std::move(payload), [slot](Result<std::string> r) { slot->set(std::move(r)); }, window))
    return fail(not_found_text(name));
  return slot->take();
}

}  // namespace halvo::shell
