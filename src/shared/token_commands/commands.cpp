/*
 * Binds each token command's name to a handler that calls the command function and returns its
 * answer as JSON text. shell::handle supplies the typed arguments, so a lambda here only passes
 * them on. Commands that take just a ProviderParam share with_params, and the others have a lambda
 * of their own. Two commands return a plain response and need no Outside; the rest go through
 * answer.
 */
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "shared/token_commands/register.h"
#include "shared/token_commands/subsystem.h"
#include "shared/token_commands/token_commands.h"
#include "support/result.h"

namespace halvo::token_commands {
namespace {

// Two kinds of failure stay apart here: an error in the Result fails the call, while a refusal is
// an ordinary value and becomes JSON with success false.
template <class T>
Result<std::string> answer(const Result<TokenCommandResponse<T>>& r) {
  HALVO_TRY(r);
  return json::to_text(*r);
}

// The handler of a command whose only argument is `params`.
template <class T>
auto with_params(TokenAnswer<T> (*command)(const Outside&, const ProviderParam&)) {
  // The closure holds a copy of the function pointer, so the handler stays valid after with_params
  // returns.
  return [command](const Outside& outside, shell::App&, ProviderParam params) -> Result<std::string> {
    return answer(command(outside, params));
  };
}

}  // namespace

void register_token_commands(shell::Dispatcher& d, const Outside& outside) {
  shell::Room room(d, kDatabaseAndTokens);
  // The names match the handler's parameters after Outside by position, so the list and the
  // signature must change together.
  room.async("is_authenticated", shell::handle(outside, with_params(&is_authenticated), {"app", "params"}));
  room.async("is_refreshing", shell::handle(outside, with_params(&is_refreshing), {"app", "params"}));
  room.async("get_provider_info", shell::handle(outside, with_params(&get_provider_info), {"app", "params"}));
  room.async("get_token_status", shell::handle(outside, with_params(&get_token_status), {"app", "params"}));
  room.async("clear_tokens", shell::handle(outside, with_params(&clear_tokens), {"app", "params"}));
  room.async("test_token_manager", shell::handle(outside, with_params(&test_token_manager), {"app", "params"}));
  room.async("wait_for_refresh_completion", shell::handle(outside, with_params(&wait_for_refresh_completion), {"app", "params"}));
  room.async("get_provider_config", shell::handle(outside, with_params(&get_provider_config), {"app", "params"}));
  room.async("start_event_listener", shell::handle(outside, with_params(&start_event_listener), {"app", "params"}));
  room.async("get_provider_status_overview", shell::handle([](shell::App&) -> Result<std::string> { return json::to_text(get_provider_status_overview()); }, {"app"}));
  room.async("get_stored_tokens", shell::handle(outside, [](const Outside& o, shell::App&, std::string provider) -> Result<std::string> {
    return answer(get_stored_tokens(o, provider));
  }, {"app", "provider"}));
  room.async("store_tokens", shell::handle(outside, [](const Outside& o, shell::App&, StoreTokensRequest request) -> Result<std::string> {
    return answer(store_tokens(o, request));
  }, {"app", "request"}));
  room.async("update_provider_config", shell::handle(outside, [](const Outside& o, shell::App&, UpdateProviderConfigRequest request) -> Result<std::string> {
    return answer(update_provider_config(o, request));
  }, {"app", "request"}));
  // The last argument is bound as paramsValue but called value here, and it stays raw JSON instead
  // of being read into a record.
  room.async("execute_provider_action", shell::handle(outside, [](const Outside& o, shell::App&, ProviderParam params, std::string action, json::Value value) -> Result<std::string> {
    return answer(execute_provider_action(o, params, action, value));
  }, {"app", "params", "action", "paramsValue"}));
  room.async("fetch_measurements", shell::handle(outside, [](const Outside& o, shell::App&, ProviderParam params, std::string start, std::string end) -> Result<std::string> {
    return answer(fetch_measurements(o, params, start, end));
  }, {"app", "params", "startDate", "endDate"}));
  // The response comes back without a Result around it, so it is written directly and not through
  // answer.
  room.async("debug_parameter_structure", shell::handle([](shell::App&, std::string provider, std::optional<std::string> provider_name) -> Result<std::string> {
    return json::to_text(debug_parameter_structure(provider, provider_name));
  }, {"app", "provider", "providerName"}));
}

}  // namespace halvo::token_commands
