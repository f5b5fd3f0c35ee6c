/*
 * Turns token states and events into text and JSON according to the variant alternative they hold.
 * The two text functions index a table by the alternative's position, while the to_json functions
 * visit it by type. An event that carries a status nests that status's JSON inside its own.
 */
#include "shared/token_manager/token_status.h"

namespace halvo::token_manager {
namespace {

// Merges the lambdas into one callable for std::visit; an alternative that no lambda accepts fails
// to compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

json::Value tagged(std::string_view name, json::Value content) {
  json::Value v = json::Value::object();
  v[std::string(name)] = std::move(content);
  return v;
}

}  // namespace

std::string_view variant_name(const TokenStatus& status) {
  // Must keep the order of the alternatives in TokenStatus: Expired has index 4 and so reads
  // names[4].
  static constexpr std::string_view names[] = {"Valid", "Refreshed", "OfflineRetrying", "OfflineFailed", "Expired"};
  return names[status.index()];
}

std::string_view short_text(const TokenStatus& status) {
  static constexpr std::string_view texts[] = {"valid", "refreshed", "retrying", "offline", "expired"};
  return texts[status.index()];
}

json::Value to_json(const TokenStatus& status) {
  return std::visit(Overload{
                        [](const Valid& s) { return tagged("Valid", s.access_token); },
                        [](const Refreshed& s) { return tagged("Refreshed", s.text); },
                        [](const OfflineRetrying&) { return json::Value("OfflineRetrying"); },
                        [](const OfflineFailed&) { return json::Value("OfflineFailed"); },
                        [](const Expired&) { return json::Value("Expired"); },
                    },
                    status);
}

json::Value to_json(const TokenEvent& event) {
  // A StatusUpdate holding Expired gives {"StatusUpdate":"Expired"}.
  return std::visit(Overload{
                        [](const StatusUpdate& e) { return tagged("StatusUpdate", to_json(e.status)); },
                        [](const RefreshStarted&) { return json::Value("RefreshStarted"); },
                        [](const RefreshCompleted&) { return json::Value("RefreshCompleted"); },
                        [](const RefreshFailed& e) { return tagged("RefreshFailed", e.reason); },
                    },
                    event);
}

}  // namespace halvo::token_manager
