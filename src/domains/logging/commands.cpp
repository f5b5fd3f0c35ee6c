#include "domains/logging/register.h"

#include "domains/logging/commands/log_commands.h"
#include "domains/logging/commands/log_records.h"
#include "domains/logging/subsystem.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::log {
namespace {

template <class T>
Result<std::string> answer(Result<T> r) {
  HALVO_TRY(std::move(r));
  return json::to_text(*r);
}

}  // namespace

void register_logging_commands(shell::Dispatcher& d) {
  shell::Room room(d, kLogging);
  using namespace shell::params;
  room.async("get_logs", {arg("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<GetLogsRequest>("request");
    HALVO_TRY(std::move(request));
    return answer(get_logs(*request));
  });
  room.async("get_log_stats", {}, [](shell::Call&) -> Result<std::string> { return answer(get_log_stats()); });
  room.async("clear_logs", {opt("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.opt<ClearLogsRequest>("request");
    HALVO_TRY(std::move(request));
    return answer(clear_logs(*request));
  });
  room.async("export_logs", {arg("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<ExportLogsRequest>("request");
    HALVO_TRY(std::move(request));
    return answer(export_logs(*request));
  });
  room.async("update_log_config", {arg("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<UpdateConfigRequest>("request");
    HALVO_TRY(std::move(request));
    return json::to_text(update_log_config(*request));
  });
  room.async("get_available_domains", {}, [](shell::Call&) -> Result<std::string> { return answer(get_available_domains()); });
  room.async("get_available_modules", {arg("domain")}, [](shell::Call& call) -> Result<std::string> {
    auto domain = call.arg<std::string>("domain");
    HALVO_TRY(std::move(domain));
    return answer(get_available_modules(*domain));
  });
  room.async("get_available_files", {arg("domain"), arg("module")}, [](shell::Call& call) -> Result<std::string> {
    auto domain = call.arg<std::string>("domain");
    HALVO_TRY(std::move(domain));
    auto module = call.arg<std::string>("module");
    HALVO_TRY(std::move(module));
    return answer(get_available_files(*domain, *module));
  });
  room.async("get_available_functions", {arg("domain"), arg("module"), arg("file")}, [](shell::Call& call) -> Result<std::string> {
    auto domain = call.arg<std::string>("domain");
    HALVO_TRY(std::move(domain));
    auto module = call.arg<std::string>("module");
    HALVO_TRY(std::move(module));
    auto file = call.arg<std::string>("file");
    HALVO_TRY(std::move(file));
    return answer(get_available_functions(*domain, *module, *file));
  });
}

}  // namespace halvo::log
