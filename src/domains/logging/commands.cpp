/*
 * Binds the log commands to the dispatcher under the names callers use. For each call the wrapper
 * made by shell::handle supplies the typed arguments, the lambda runs the matching function of
 * log_commands.h, and the result goes back as JSON text.
 */
#include "domains/logging/register.h"

#include "domains/logging/commands/log_commands.h"
#include "domains/logging/commands/log_records.h"
#include "domains/logging/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::log {
namespace {

// Shared tail of the commands that can fail: a failed result is returned as the error, and only a
// value is turned into JSON.
template <class T>
Result<std::string> answer(Result<T> r) {
  HALVO_TRY(r);
  return json::to_text(*r);
}

}  // namespace

void register_logging_commands(shell::Dispatcher& d) {
  shell::Room room(d, kLogging);
  // The request is the lambda's own copy, so the filter inside it lives until get_logs has
  // finished with it.
  room.async("get_logs", shell::handle([](GetLogsRequest request) -> Result<std::string> {
    return answer(get_logs(request));
  }, {"request"}));
  room.async("get_log_stats", shell::handle([]() -> Result<std::string> { return answer(get_log_stats()); }));
  // The argument is optional because a call without a request is valid and clears everything.
  room.async("clear_logs", shell::handle([](std::optional<ClearLogsRequest> request) -> Result<std::string> {
    return answer(clear_logs(request));
  }, {"request"}));
  room.async("export_logs", shell::handle([](ExportLogsRequest request) -> Result<std::string> {
    return answer(export_logs(request));
  }, {"request"}));
  room.async("update_log_config", shell::handle([](UpdateConfigRequest request) -> Result<std::string> {
    // update_log_config returns a plain value, not a Result, so it does not go through answer.
    return json::to_text(update_log_config(request));
  }, {"request"}));
  room.async("get_available_domains", shell::handle([]() -> Result<std::string> { return answer(get_available_domains()); }));
  room.async("get_available_modules", shell::handle([](std::string domain) -> Result<std::string> {
    return answer(get_available_modules(domain));
  }, {"domain"}));
  room.async("get_available_files", shell::handle([](std::string domain, std::string module) -> Result<std::string> {
    return answer(get_available_files(domain, module));
  }, {"domain", "module"}));
  // The names are given in parameter order. All three parameters are strings, so a swapped pair
  // would compile and search the wrong level.
  room.async("get_available_functions", shell::handle([](std::string domain, std::string module, std::string file) -> Result<std::string> {
    return answer(get_available_functions(domain, module, file));
  }, {"domain", "module", "file"}));
}

}  // namespace halvo::log
