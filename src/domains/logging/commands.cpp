#include "domains/logging/commands.h"

#include "domains/logging/commands/log_commands.h"
#include "domains/logging/commands/log_records.h"
#include "platform/shell/call.h"

namespace halvo::log {
namespace {

// A record argument, read by the record's own reader; failures name the key and the command.
template <class T>
Result<T> record_arg(shell::Call& call, std::string_view key) {
  auto v = call.arg<nlohmann::json>(key);
  if (!v) return fail(std::move(v.error()));
  auto r = json::from_value<T>(*v);
  if (!r) return fail(shell::invalid_args_text(call.command(), key, r.error()));
  return r;
}

template <class T>
Result<std::optional<T>> optional_record_arg(shell::Call& call, std::string_view key) {
  auto v = call.opt<nlohmann::json>(key);
  if (!v) return fail(std::move(v.error()));
  if (!*v) return std::optional<T>{};
  auto r = json::from_value<T>(**v);
  if (!r) return fail(shell::invalid_args_text(call.command(), key, r.error()));
  return std::optional<T>(std::move(*r));
}

template <class T>
Result<std::string> answer(Result<T> r) {
  if (!r) return fail(std::move(r.error()));
  return json::to_text(*r);
}

}  // namespace

void register_logging_commands(shell::Dispatcher& d) {
  d.bind("get_logs", [](shell::Call& call) -> Result<std::string> {
    auto request = record_arg<GetLogsRequest>(call, "request");
    if (!request) return fail(std::move(request.error()));
    return answer(get_logs(*request));
  });
  d.bind("get_log_stats", [](shell::Call&) -> Result<std::string> { return answer(get_log_stats()); });
  d.bind("clear_logs", [](shell::Call& call) -> Result<std::string> {
    auto request = optional_record_arg<ClearLogsRequest>(call, "request");
    if (!request) return fail(std::move(request.error()));
    return answer(clear_logs(*request));
  });
  d.bind("export_logs", [](shell::Call& call) -> Result<std::string> {
    auto request = record_arg<ExportLogsRequest>(call, "request");
    if (!request) return fail(std::move(request.error()));
    return answer(export_logs(*request));
  });
  d.bind("update_log_config", [](shell::Call& call) -> Result<std::string> {
    auto request = record_arg<UpdateConfigRequest>(call, "request");
    if (!request) return fail(std::move(request.error()));
    return json::to_text(update_log_config(*request));
  });
  d.bind("get_available_domains", [](shell::Call&) -> Result<std::string> { return answer(get_available_domains()); });
  d.bind("get_available_modules", [](shell::Call& call) -> Result<std::string> {
    auto domain = call.arg<std::string>("domain");
    if (!domain) return fail(std::move(domain.error()));
    return answer(get_available_modules(*domain));
  });
  d.bind("get_available_files", [](shell::Call& call) -> Result<std::string> {
    auto domain = call.arg<std::string>("domain");
    if (!domain) return fail(std::move(domain.error()));
    auto module = call.arg<std::string>("module");
    if (!module) return fail(std::move(module.error()));
    return answer(get_available_files(*domain, *module));
  });
  d.bind("get_available_functions", [](shell::Call& call) -> Result<std::string> {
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
