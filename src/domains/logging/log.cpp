#include "domains/logging/log.h"

#include <atomic>

#include "domains/logging/entities/log_entry.h"
#include "domains/logging/services/log_collector.h"
#include "domains/logging/services/log_gate.h"
#include "domains/logging/services/log_store.h"
#include "domains/logging/services/slot_generation.h"
#include "platform/shell/events.h"

namespace halvo::log {
namespace {

std::atomic<bool> g_window_ready{false};

// The slots' handles, kept per thread until a slot changes.
struct Handles {
  std::uint64_t generation = 0;
  std::optional<LogStore> store;
  std::optional<LogCollector> collector;
};

Handles& handles() {
  thread_local Handles h;
  auto g = slot_generation().load(std::memory_order_acquire);
  if (h.generation != g) {
    h.store = clone_log_store_handle();
    h.collector = clone_log_collector_handle();
    h.generation = g;
  }
  return h;
}

// The entry is built where the store keeps it, so the call moves no whole entry.
void write_entry(LogLevel level, std::optional<std::string_view> domain, Origin& origin, std::string& message,
                 Context& context) noexcept {
  try {
    auto& h = handles();
    if (!h.store) return;  // before start-up nothing is stored or emitted
    auto entry = std::make_shared<LogEntry>();
    fill_log_entry(*entry, level, domain, origin.module, origin.file, origin.function, message, context);
    bool keep = true;
    if (h.collector) keep = h.collector->prepare(*entry);
    EntryPtr shared = std::move(entry);
    if (keep) (void)h.store->add(shared);
    if (!g_window_ready.load(std::memory_order_acquire)) return;
    // A listener that logs while it handles `log-event` gets its lines stored but not emitted
    // again, so the two cannot feed each other without end.
    thread_local bool emitting = false;
    if (emitting) return;
    emitting = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{emitting};
    shell::emit("log-event", log_entry_json(*shared));
  } catch (...) {
    // A log call never fails its caller.
  }
}

}  // namespace

void write_log(std::optional<std::string_view> level, std::optional<std::string_view> domain, Origin origin,
               std::string message, Context context) noexcept {
  LogLevel lv = LogLevel::Info;
  try {
    if (level)
      if (auto parsed = parse_log_level(*level)) lv = *parsed;
  } catch (...) {
    // An unreadable level text gives info.
  }
  write_entry(lv, domain, origin, message, context);
}

void debug(std::string_view d, Origin o, std::string m, Context c) noexcept {
  write_entry(LogLevel::Debug, d, o, m, c);
}
void info(std::string_view d, Origin o, std::string m, Context c) noexcept { write_entry(LogLevel::Info, d, o, m, c); }
void warn(std::string_view d, Origin o, std::string m, Context c) noexcept { write_entry(LogLevel::Warn, d, o, m, c); }
void error(std::string_view d, Origin o, std::string m, Context c) noexcept {
  write_entry(LogLevel::Error, d, o, m, c);
}
void debug(std::string_view d, std::string m) noexcept { debug(d, {}, std::move(m)); }
void info(std::string_view d, std::string m) noexcept { info(d, {}, std::move(m)); }
void warn(std::string_view d, std::string m) noexcept { warn(d, {}, std::move(m)); }
void error(std::string_view d, std::string m) noexcept { error(d, {}, std::move(m)); }

void start_logging() {
  install_log_store(LogStore{});
  install_log_collector(LogCollector{});
}

void set_window_ready() noexcept { g_window_ready.store(true, std::memory_order_release); }
bool window_ready() noexcept { return g_window_ready.load(std::memory_order_acquire); }

void reset_window_gate() noexcept { g_window_ready.store(false, std::memory_order_release); }

}  // namespace halvo::log
