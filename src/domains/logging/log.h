#pragma once
// The one log call of the back end.
//
//   namespace log = halvo::log;
//   log::info("health", {"oura", "sync_day", "sync_oura_day"}, "Syncing day");
//   log::error("productivity", {.module = "timehalvo", .function = "start"}, "No MIDI output",
//              {{"port", 3}});
//   log::warn("admin", "Repository is dirty");
//
// Every call builds one LogEntry (fresh id, current UTC time, source "backend"), masks sensitive
// words in it, adds it to the process-wide log store (subject to the store's level and domain
// filter) and, once the window is ready, emits the same masked entry as `log-event`.
// A log call never throws, never fails its caller and never waits for anything but the store's
// short in-memory locks. Before start_logging() nothing is stored or emitted. The emit runs on
// the caller's thread, so one thread's lines reach the window in the order of its calls; a line
// logged by a `log-event` listener while it handles that event is stored but not emitted.
// Tests and other subsystems can read what was kept through clone_log_store_handle()
// (services/log_store.h).
#include <optional>
#include <string>
#include <string_view>

#include "support/json/value.h"

namespace halvo::log {

// Where a line comes from. `module` is the caller's component ("timehalvo", "oura",
// "release-validation"); `file` a source-file or operation label; `function` the operation.
// An absent value stays null in the entry's scope; an empty text is kept as an empty text.
struct Origin {
  std::optional<std::string> module;
  std::optional<std::string> file;
  std::optional<std::string> function;
};

// Structured context: a JSON object of text keys to JSON values. Null (the default) means none;
// any other non-object value is ignored.
using Context = json::Value;

// The log call with texts as the callers have them. An absent or unknown level text gives
// info ("warning" and any letter case are understood); an absent domain gives system; an
// unknown domain text gives a custom domain carrying the lower-cased text (custom domains are
// emitted to the window but kept out of the default store's history).
void write_log(std::optional<std::string_view> level, std::optional<std::string_view> domain, Origin origin,
               std::string message, Context context = nullptr) noexcept;

void debug(std::string_view domain, Origin origin, std::string message, Context context = nullptr) noexcept;
void info(std::string_view domain, Origin origin, std::string message, Context context = nullptr) noexcept;
void warn(std::string_view domain, Origin origin, std::string message, Context context = nullptr) noexcept;
void error(std::string_view domain, Origin origin, std::string message, Context context = nullptr) noexcept;

// Short forms for lines without origin or context.
void debug(std::string_view domain, std::string message) noexcept;
void info(std::string_view domain, std::string message) noexcept;
void warn(std::string_view domain, std::string message) noexcept;
void error(std::string_view domain, std::string message) noexcept;

// Start-up (called by src/main once the application is built, before the event loop runs):
// creates the process-wide log store and log collector with their defaults, replacing any
// held before. From here on log calls are stored.
void start_logging();

// Called once the event loop runs (the first run event): from then on every log call is also
// emitted to the window as `log-event`. Calling it again changes nothing.
void set_window_ready() noexcept;

// Whether log calls currently emit to the window (for tests and diagnostics).
bool window_ready() noexcept;

}  // namespace halvo::log
