/*
 * Binds the token commands with handlers that read their own arguments from the shell::Call. Each
 * binding gives the command's name, the parameters it declares and the handler. A handler with
 * arguments fetches them one by one, leaves with the first error, then runs the command and writes
 * the response as JSON text. Argument names appear both in the parameter list and in the lookup,
 * and the two have to agree.
 */
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "shared/token_commands/register.h"
#include "shared/token_commands/subsystem.h"
#include "shared/token_commands/token_commands.h"
#include "support/result.h"

namespace halvo::token_commands {
namespace {

// The star opens the Result only after HALVO_TRY has returned an error to the caller. A response
// with success false is no error at this level and is written out like any other.
template <class T>
Result<std::string> answer(const Result<TokenCommandResponse<T>>& r) {
  HALVO_TRY(r);
  return json::to_text(*r);
}

// A command whose only argument is `params`.
template <class T>
shell::Handler with_params(TokenAnswer<T> (*command)(const ProviderParam&)) {
  // T is deduced from the command passed in, so one template serves bool, text and record
  // payloads.
  return [command](shell::Call& call) -> Result<std::string> {
    auto params = call.arg<ProviderParam>("params");
    HALVO_TRY(std::move(params));
    return answer(command(*params));
  };
}

}  // namespace

void register_token_commands(shell::Dispatcher& d) {
  shell::Room room(d, kDatabaseAndTokens);
  using namespace shell::params;
  room.async("is_authenticated", {app_handle("app"), arg("params")}, with_params(&is_authenticated));
  room.async("is_refreshing", {app_handle("app"), arg("params")}, with_params(&is_refreshing));
  room.async("get_provider_info", {app_handle("app"), arg("params")}, with_params(&get_provider_info));
  room.async("get_token_status", {app_handle("app"), arg("params")}, with_params(&get_token_status));
  room.async("clear_tokens", {app_handle("app"), arg("params")}, with_params(&clear_tokens));
  room.async("test_token_manager", {app_handle("app"), arg("params")}, with_params(&test_token_manager));
  room.async("wait_for_refresh_completion", {app_handle("app"), arg("params")}, with_params(&wait_for_refresh_completion));
  room.async("get_provider_config", {app_handle("app"), arg("params")}, with_params(&get_provider_config));
  room.async("start_event_listener", {app_handle("app"), arg("params")}, with_params(&start_event_listener));
  room.async("get_provider_status_overview", {app_handle("app")},
             [](shell::Call&) -> Result<std::string> { return json::to_text(get_provider_status_overview()); });
  // The provider arrives as a bare string here, not as the ProviderParam record the commands above
  // read from params.
  room.async("get_stored_tokens", {app_handle("app"), arg("provider")}, [](shell::Call& call) -> Result<std::string> {
    auto provider = call.arg<std::string>("provider");
    HALVO_TRY(std::move(provider));
    return answer(get_stored_tokens(*provider));
  });
  room.async("store_tokens", {app_handle("app"), arg("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<StoreTokensRequest>("request");
    HALVO_TRY(std::move(request));
    return answer(store_tokens(*request));
  });
  room.async("update_provider_config", {app_handle("app"), arg("request")}, [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<UpdateProviderConfigRequest>("request");
    HALVO_TRY(std::move(request));
    return answer(update_provider_config(*request));
  });
  // Arguments are read in the order params, action, paramsValue, so when several are bad the first
  // of them gives the error. paramsValue has no record type to fit and is handed over as JSON.
  room.async("execute_provider_action", {app_handle("app"), arg("params"), arg("action"), arg("paramsValue")}, [](shell::Call& call) -> Result<std::string> {
    auto params = call.arg<ProviderParam>("params");
    HALVO_TRY(std::move(params));
    auto action = call.arg<std::string>("action");
    HALVO_TRY(std::move(action));
    auto value = call.any("paramsValue");
    HALVO_TRY(std::move(value));
    return answer(execute_provider_action(*params, *action, *value));
  });
  // Both dates stay plain strings; nothing here parses them or checks that start comes before end.
  room.async("fetch_measurements", {app_handle("app"), arg("params"), arg("startDate"), arg("endDate")}, [](shell::Call& call) -> Result<std::string> {
    auto params = call.arg<ProviderParam>("params");
    HALVO_TRY(std::move(params));
    auto start = call.arg<std::string>("startDate");
    HALVO_TRY(std::move(start));
    auto end = call.arg<std::string>("endDate");
    HALVO_TRY(std::move(end));
    return answer(fetch_measurements(*params, *start, *end));
  });
  room.async("debug_parameter_structure", {app_handle("app"), arg("provider"), opt("providerName")}, [](shell::Call& call) -> Result<std::string> {
    auto provider = call.arg<std::string>("provider");
    HALVO_TRY(std::move(provider));
    auto provider_name = call.opt<std::string>("providerName");
    HALVO_TRY(std::move(provider_name));
    // provider_name is a Result around an optional: the star removes the Result and passes the
    // optional on, so the command itself deals with an absent name.
    return json::to_text(debug_parameter_structure(*provider, *provider_name));
  });
}

}  // namespace halvo::token_commands
