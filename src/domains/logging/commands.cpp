#include "domains/logging/register.h"

#include "domains/logging/commands/log_commands.h"
#include "domains/logging/commands/log_records.h"
#include "domains/logging/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"

namespace halvo::log {
namespace {

template <class T>
Result<std::string> answer(Result<T> r) {
  if (!r) return fail(std::move(r.error()));
  return json::to_text(*r);
}

}  // namespace

void register_logging_commands(shell::Dispatcher& d) {
  shell::Room room(d, kLogging);
  using namespace shell::params;
  room.async("get_logs", {arg("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<GetLogsRequest>("request");
    if (!request) return fail(std::move(request.error()));
    return answer(get_logs(*request));
  });
  room.async("get_log_stats", {}, [](shell::Call&) -> Result<std::string> { return answer(get_log_stats()); });
  room.async("clear_logs", {opt("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.opt<ClearLogsRequest>("request");
    if (!request) return fail(std::move(request.error()));
    return answer(clear_logs(*request));
  });
  room.async("export_logs", {arg("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<ExportLogsRequest>("request");
    if (!request) return fail(std::move(request.error()));
    return answer(export_logs(*request));
  });
  room.async("update_log_config", {arg("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<UpdateConfigRequest>("request");
    if (!request) return fail(std::move(request.error()));
    return json::to_text(update_log_config(*request));
  });
  room.async("get_available_domains", {}, [](shell::Call&) -> Result<std::string> { return answer(get_available_domains()); });
  room.async("get_available_modules", {arg("domain")}, [](shell::Call& call) -> Result<std::string> {
    auto domain = call.arg<std::string>("domain");
    if (!domain) return fail(std::move(domain.error()));
    return answer(get_available_modules(*domain));
  });
  room.async("get_available_files", {arg("domain"), arg("module")}, [](shell::Call& call) -> Result<std::string> {
    auto domain = call.arg<std::string>("domain");
    if (!domain) return fail(std::move(domain.error()));
    auto module = call.arg<std::string>("module");
    if (!module) return fail(std::move(module.error()));
    return answer(get_available_files(*domain, *module));
  });
  room.async("get_available_functions", {arg("domain"), arg("module"), arg("file")}, [](shell::Call& call) -> Result<std::string> {
    auto domain = call.arg<std::string>("domain");
    if (!domain) return fail(std::move(domain.error()));
    auto module = call.arg<std::string>("module");
    if (!module) return fail(std::move(module.error()));
    auto file = call.arg<std::string>("file");
    if (!file) return fail(std::move(file.error()));
    return answer(get_available_functions(*domain, *module, *file));
  });
}

}  // namespace halvo::log
