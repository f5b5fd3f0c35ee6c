#pragma once
// How a room declares its commands: one row per command, with its name, mode
// and handler, the handler's parameters giving the row's (handle.h), the
// room's subsystem named once (its `subsystem.h`):
//
//   shell::Room room(dispatcher, notes::kNotes);
//   room.async("list_notes", shell::handle(&list_notes, {"request"}));
//   room.sync("save_note", shell::handle(&save_note, {"app", "text", "tags"}));
//
// where `Result<std::string> save_note(shell::App&, std::string text,
// std::optional<Tags> tags)`. The rows are the registry: the dispatcher
// assembles it from them as the rooms register, and a name declared twice
// fails start-up.
//
// The form with a parameter list and a Handler of its own (`{arg("key")}`,
// the handler reading through its Call, each read checked against the row) is
// the registry's own, for tests of the call and the bridge.
#include <initializer_list>
#include <string_view>

#include "platform/shell/command.h"
#include "platform/shell/handle.h"
#include "platform/shell/registry.h"

namespace halvo::shell {

// The shell's own subsystem.
inline constexpr Subsystem kAppShell{1, "App shell and command dispatch"};

// The parameters of a row, each by its kind: a required JSON argument (read
// with call.arg or call.any), an optional one (call.opt), the application
// handle, the calling window, a value of the state registry (call.state).
namespace params {
constexpr ParamEntry arg(std::string_view key) { return {key, ParamKind::Json}; }
constexpr ParamEntry opt(std::string_view key) { return {key, ParamKind::OptionalJson}; }
constexpr ParamEntry app_handle(std::string_view name) { return {name, ParamKind::AppHandle}; }
constexpr ParamEntry window(std::string_view name) { return {name, ParamKind::Window}; }
constexpr ParamEntry state(std::string_view name) { return {name, ParamKind::State}; }
}  // namespace params

class Room {
 public:
  Room(Dispatcher& dispatcher, Subsystem subsystem) : dispatcher_(dispatcher), subsystem_(subsystem) {}

  // A command that runs as a task of its own (`lane`: where, see Lane).
  void async(std::string_view name, std::initializer_list<ParamEntry> params, Handler handler,
             Lane lane = Lane::shared);
  // A command that runs on the thread that delivered the call.
  void sync(std::string_view name, std::initializer_list<ParamEntry> params, Handler handler);

  // The same, the parameters taken from the handler's own (handle.h).
  void async(Key name, Bound bound, Lane lane = Lane::shared);
  void sync(Key name, Bound bound);

 private:
  Dispatcher& dispatcher_;
  Subsystem subsystem_;
};

}  // namespace halvo::shell
