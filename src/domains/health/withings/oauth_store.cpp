/*
 * Keeps the pending OAuth state in one store file, and the accepted code and callback registration
 * in another. A sign-in saves a state; accept_oauth_code consumes it when a matching callback
 * arrives and only then writes the code. The two files are saved one after the other, so the state
 * is already gone when the code is stored.
 */
#include "domains/health/withings/oauth_store.h"

#include "domains/health/withings/store_access.h"
#include "support/result.h"
#include "support/time/calendar.h"

namespace halvo::withings {
namespace {

constexpr std::string_view kStateKey = "oauth_state";

}  // namespace

Status save_withings_oauth_state(std::string_view state) {
  HALVO_ASSIGN_OR_RETURN(auto store, open_store(kOAuthStateStore));
  return saved_store(store->set_and_save(std::string(kStateKey), std::string(state)));
}

Result<std::optional<std::string>> load_withings_oauth_state() {
  return load_text(kOAuthStateStore, kStateKey);
}

Status remove_withings_oauth_state() {
  HALVO_ASSIGN_OR_RETURN(auto store, open_store(kOAuthStateStore));
  return saved_store(store->remove_and_save(std::string(kStateKey)));
}

Status accept_oauth_code(std::string_view code, std::string_view state, const time::Clock& clock) {
  HALVO_ASSIGN_OR_RETURN(auto states, open_store(kOAuthStateStore));
  // Check, removal and save in one step: two callbacks carrying the same state
  // cannot both pass, and a state whose removal could not be saved stays.
  Status refused;
  // The lambda can only return whether the entries changed, so the reason for a refusal leaves
  // through refused.
  Status saved = states->change_and_save([&](json::Value& entries) {
    auto it = entries.find(kStateKey);
    auto kept = read_text_value(it == entries.end() ? nullptr : &*it);
    if (!kept) {
      refused = fail(std::move(kept.error()));
      return false;
    }
    // An absent state is refused before the comparison, so an empty incoming state does not match
    // a missing one.
    if (!*kept || **kept != state) {
      refused = fail("Invalid state parameter");
      return false;
    }
    entries.erase(it);
    return true;
  });
  // Checked before saved, so the caller gets the reason for the refusal and not the result of a
  // save that was declined.
  if (!refused) return refused;
  if (auto ok = saved_store(std::move(saved)); !ok) return ok;

  HALVO_ASSIGN_OR_RETURN(auto codes, open_store(kOAuthCodeStore));
  return saved_store(codes->set_and_save(
      "oauth_code", json::Value{{"code", std::string(code)}, {"timestamp", time::unix_seconds(clock.now())}}));
}

Status register_oauth_callback(std::string_view scheme, std::string_view handler) {
  HALVO_ASSIGN_OR_RETURN(auto store, open_store(kOAuthCodeStore));
  return saved_store(
      store->set_and_save("oauth_callback", json::Value{{"scheme", std::string(scheme)}, {"handler", std::string(handler)}}));
}

}  // namespace halvo::withings
