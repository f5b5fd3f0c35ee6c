#include "domains/health/withings/oauth_store.h"

#include "domains/health/withings/store_access.h"
#include "support/time/calendar.h"

namespace halvo::withings {
namespace {

constexpr std::string_view kStateKey = "oauth_state";

}  // namespace

Status save_withings_oauth_state(std::string_view state) {
  auto store = open_store(kOAuthStateStore);
  if (!store) return fail(std::move(store.error()));
  (*store)->set(std::string(kStateKey), std::string(state));
  return save_store(**store);
}

Result<std::optional<std::string>> load_withings_oauth_state() {
  return load_text(kOAuthStateStore, kStateKey);
}

Status remove_withings_oauth_state() {
  auto store = open_store(kOAuthStateStore);
  if (!store) return fail(std::move(store.error()));
  (*store)->remove(kStateKey);
  return save_store(**store);
}

Status accept_oauth_code(std::string_view code, std::string_view state, const time::Clock& clock) {
  auto states = open_store(kOAuthStateStore);
  if (!states) return fail(std::move(states.error()));
  // Check and removal in one step: two callbacks carrying the same state
  // cannot both pass.
  Status taken = (*states)->update([&](json::Value& entries) -> Status {
    auto it = entries.find(kStateKey);
    auto kept = read_text_value(it == entries.end() ? nullptr : &*it);
    if (!kept) return fail(std::move(kept.error()));
    if (!*kept || **kept != state) return fail("Invalid state parameter");
    entries.erase(it);
    return {};
  });
  if (!taken) return taken;
  if (auto saved = save_store(**states); !saved) return saved;

  auto codes = open_store(kOAuthCodeStore);
  if (!codes) return fail(std::move(codes.error()));
  (*codes)->set("oauth_code", json::Value{{"code", std::string(code)},
                                          {"timestamp", time::unix_seconds(clock.now())}});
  return save_store(**codes);
}

Status register_oauth_callback(std::string_view scheme, std::string_view handler) {
  auto store = open_store(kOAuthCodeStore);
  if (!store) return fail(std::move(store.error()));
  (*store)->set("oauth_callback", json::Value{{"scheme", std::string(scheme)}, {"handler", std::string(handler)}});
  return save_store(**store);
}

}  // namespace halvo::withings
