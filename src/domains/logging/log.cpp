#include "domains/logging/log.h"

#include <atomic>

namespace halvo::log {
namespace {
std::atomic<bool> g_window_ready{false};
}

void write_log(std::optional<std::string_view>, std::optional<std::string_view>, Origin, std::string,
               Context) noexcept {}

void debug(std::string_view d, Origin o, std::string m, Context c) noexcept { write_log("debug", d, std::move(o), std::move(m), std::move(c)); }
void info(std::string_view d, Origin o, std::string m, Context c) noexcept { write_log("info", d, std::move(o), std::move(m), std::move(c)); }
void warn(std::string_view d, Origin o, std::string m, Context c) noexcept { write_log("warn", d, std::move(o), std::move(m), std::move(c)); }
void error(std::string_view d, Origin o, std::string m, Context c) noexcept { write_log("error", d, std::move(o), std::move(m), std::move(c)); }
void debug(std::string_view d, std::string m) noexcept { write_log("debug", d, {}, std::move(m)); }
void info(std::string_view d, std::string m) noexcept { write_log("info", d, {}, std::move(m)); }
void warn(std::string_view d, std::string m) noexcept { write_log("warn", d, {}, std::move(m)); }
void error(std::string_view d, std::string m) noexcept { write_log("error", d, {}, std::move(m)); }

void start_logging() {}
void set_window_ready() noexcept { g_window_ready.store(true); }
bool window_ready() noexcept { return g_window_ready.load(); }

}  // namespace halvo::log
