#include "platform/shell/call.h"
#include "shared/token_commands/register.h"
#include "shared/token_commands/token_commands.h"

namespace halvo::token_commands {
namespace {

template <class T>
Result<std::string> answer(const Result<TokenCommandResponse<T>>& r) {
  if (!r) return fail(r.error());
  return json::to_text(*r);
}

// A command whose only argument is `params`.
template <class T>
shell::Handler with_params(TokenAnswer<T> (*command)(const ProviderParam&)) {
  return [command](shell::Call& call) -> Result<std::string> {
    auto params = call.arg<ProviderParam>("params");
    if (!params) return fail(std::move(params.error()));
    return answer(command(*params));
  };
}

}  // namespace

void register_token_commands(shell::Dispatcher& d) {
  d.bind("is_authenticated", with_params(&is_authenticated));
  d.bind("is_refreshing", with_params(&is_refreshing));
  d.bind("get_provider_info", with_params(&get_provider_info));
  d.bind("get_token_status", with_params(&get_token_status));
  d.bind("clear_tokens", with_params(&clear_tokens));
  d.bind("test_token_manager", with_params(&test_token_manager));
  d.bind("wait_for_refresh_completion", with_params(&wait_for_refresh_completion));
  d.bind("get_provider_config", with_params(&get_provider_config));
  d.bind("start_event_listener", with_params(&start_event_listener));
  d.bind("get_provider_status_overview",
         [](shell::Call&) -> Result<std::string> { return json::to_text(get_provider_status_overview()); });
  d.bind("get_stored_tokens", [](shell::Call& call) -> Result<std::string> {
    auto provider = call.arg<std::string>("provider");
    if (!provider) return fail(std::move(provider.error()));
    return answer(get_stored_tokens(*provider));
  });
  d.bind("store_tokens", [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<StoreTokensRequest>("request");
    if (!request) return fail(std::move(request.error()));
    return answer(store_tokens(*request));
  });
  d.bind("update_provider_config", [](shell::Call& call) -> Result<std::string> {
    auto request = call.arg<UpdateProviderConfigRequest>("request");
    if (!request) return fail(std::move(request.error()));
    return answer(update_provider_config(*request));
  });
  d.bind("execute_provider_action", [](shell::Call& call) -> Result<std::string> {
    auto params = call.arg<ProviderParam>("params");
    if (!params) return fail(std::move(params.error()));
    auto action = call.arg<std::string>("action");
    if (!action) return fail(std::move(action.error()));
    auto value = call.any("paramsValue");
    if (!value) return fail(std::move(value.error()));
    return answer(execute_provider_action(*params, *action, *value));
  });
  d.bind("fetch_measurements", [](shell::Call& call) -> Result<std::string> {
    auto params = call.arg<ProviderParam>("params");
    if (!params) return fail(std::move(params.error()));
    auto start = call.arg<std::string>("startDate");
    if (!start) return fail(std::move(start.error()));
    auto end = call.arg<std::string>("endDate");
    if (!end) return fail(std::move(end.error()));
    return answer(fetch_measurements(*params, *start, *end));
  });
  d.bind("debug_parameter_structure", [](shell::Call& call) -> Result<std::string> {
    auto provider = call.arg<std::string>("provider");
    if (!provider) return fail(std::move(provider.error()));
    auto provider_name = call.opt<std::string>("providerName");
    if (!provider_name) return fail(std::move(provider_name.error()));
    return json::to_text(debug_parameter_structure(*provider, *provider_name));
  });
}

}  // namespace halvo::token_commands
