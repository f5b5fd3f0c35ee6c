#pragma once
// One invocation of a command, as its handler sees it. Arguments are read by
// their camelCase key in the command's declared order; the handler returns the
// first failure unchanged, so the call ends before the body runs:
//
//   auto date = call.arg<std::string>("date");
//   if (!date) return fail(date.error());
//
// or, for several at once, in the order given:
//
//   auto args = call.read(Arg<std::string>{"date"}, Opt<int>{"limit"}, State<Manager>{"manager"});
//   if (!args) return fail(args.error());
//   auto& [date, limit, manager] = *args;
//
// Each read is checked against the command's row: a key the row does not
// declare, or one read as another kind than declared (call.arg or call.any
// for arg(), call.opt for opt(), call.state for state()), fails naming the
// command and the key, and that failure is the call's answer whatever the
// handler makes of it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/shell/app.h"
#include "platform/shell/arg_reader.h"
#include "platform/shell/command.h"
#include "platform/shell/payload.h"
#include "platform/shell/registry.h"
#include "support/json/value.h"
#include "support/result.h"

namespace halvo::shell {

// "invalid args `{key}` for command `{name}`: {cause}"
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view cause);

// What Call::read takes: a required argument, an optional one (absent or null
// reads as none), or a state value, each read as the single readers below do.
template <class T>
struct Arg {
  using value_type = T;
  std::string_view key;
};
template <class T>
struct Opt {
  using value_type = std::optional<T>;
  std::string_view key;
};
template <class T>
struct State {
  using value_type = std::shared_ptr<T>;
  std::string_view param;
};

class Call {
 public:
  // `command` is the registry's entry, which outlives the call.
  Call(const CommandEntry& command, Payload payload, App& app, Window& window);

  std::string_view command() const { return command_->name; }
  const Payload& payload() const { return payload_; }
  // What is left of the payload, taken from a call whose handler is done.
  Payload take_payload() && { return std::move(payload_); }

  // A required JSON argument: missing key, a payload that is no object, a
  // wrong type (null included) or a bytes payload fail with the argument text.
  template <class T>
  Result<T> arg(std::string_view key) {
    HALVO_ASSIGN_OR_RETURN(auto v, lookup(key, ParamKind::Json));
    auto r = ArgReader<T>::read(*v);
    if (!r) return fail(invalid_args_text(command(), key, r.error().text()));
    return r;
  }

  // An optional JSON argument: absent or null reads as none.
  template <class T>
  Result<std::optional<T>> opt(std::string_view key) {
    HALVO_ASSIGN_OR_RETURN(auto v, lookup(key, ParamKind::OptionalJson));
    if (v == nullptr || v->is_null()) return std::optional<T>{};
    auto r = ArgReader<T>::read(*v);
    if (!r) return fail(invalid_args_text(command(), key, r.error().text()));
    return std::optional<T>(std::move(*r));
  }

  // A required argument that takes any JSON value, null included. The value
  // is handed over, not copied: each such argument is read once.
  Result<json::Value> any(std::string_view key);

  // A value of the state registry, by type; fails naming the parameter and the
  // command when no value of that type is registered.
  template <class T>
  Result<std::shared_ptr<T>> state(std::string_view param) {
    HALVO_TRY(check_declared(param, ParamKind::State));
    auto s = app_->states().get<T>();
    if (!s) return fail(unregistered_state_text(param));
    return s;
  }

  // Several arguments and states in one step, in the order given: all their
  // values, or the first failure with the same text its single reader gives.
  template <class First, class... Rest>
  Result<std::tuple<typename First::value_type, typename Rest::value_type...>> read(First first, Rest... rest) {
    HALVO_ASSIGN_OR_RETURN(auto value, take(first));
    if constexpr (sizeof...(Rest) == 0) {
      return std::tuple<typename First::value_type>(std::move(value));
    } else {
      HALVO_ASSIGN_OR_RETURN(auto others, read(rest...));
      return std::tuple_cat(std::tuple<typename First::value_type>(std::move(value)), std::move(others));
    }
  }

  // The application and the calling window (parameters `app`, `appHandle`, `window`).
  App& app() { return *app_; }
  Window& window() { return *window_; }

  // The first read that did not match the command's row, as its text; null
  // when every read did.
  const std::string* misread() const { return misread_.empty() ? nullptr : &misread_; }

 private:
  template <class T>
  Result<T> take(Arg<T> a) { return arg<T>(a.key); }
  template <class T>
  Result<std::optional<T>> take(Opt<T> o) { return opt<T>(o.key); }
  template <class T>
  Result<std::shared_ptr<T>> take(State<T> s) { return state<T>(s.param); }

  // The value under key, read as `kind` (Json or OptionalJson): null pointer
  // for an absent optional; an error for a key not declared so, a bytes
  // payload or an absent required key.
  Result<const json::Value*> lookup(std::string_view key, ParamKind kind);
  // Fails, and keeps the failure as misread(), unless the row declares `key` as `kind`.
  Status check_declared(std::string_view key, ParamKind kind);
  std::string unregistered_state_text(std::string_view param) const;

  const CommandEntry* command_;
  Payload payload_;
  App* app_;
  Window* window_;
  std::string misread_;
};

}  // namespace halvo::shell
