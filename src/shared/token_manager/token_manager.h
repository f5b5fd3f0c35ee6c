#pragma once
// The token manager of one OAuth provider: its settings in force, the store
// files of settings and tokens, an event channel of TokenEvent (capacity 100)
// with a receiver of its own, and a slot for one background refresh task.
// A manager is made for one use (get_token_manager) and dropped after it;
// dropping it cancels a refresh still held in the slot. What lasts is what was
// written to the store files.
//
// Error texts (callers put their own prefix before them):
//   Store Build Error: {e}                    Store Save Error: {e}
//   Provider config not found for: {name}     Failed to deserialize provider config: {e}
//   Token Store Build Error: {e}              Config Store Build Error: {e}
//   No tokens found for provider: {name}      Failed to deserialize tokens: {e}
//   Token Store Save Error: {e}
// No log line carries a token or a client secret.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/http/http.h"
#include "platform/outside/outside.h"
#include "platform/store/store.h"
#include "shared/token_manager/event_channel.h"
#include "shared/token_manager/refresh_task.h"
#include "shared/token_manager/token_records.h"
#include "shared/token_manager/token_status.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::token_manager {

using TokenEvents = EventChannel<TokenEvent>;

inline constexpr std::size_t kEventCapacity = 100;
// A token that expires within this many seconds counts as expired.
inline constexpr std::int64_t kExpiryMarginSeconds = 60;

class TokenManager {
 public:
  TokenManager(TokenManager&&) noexcept = default;
  TokenManager& operator=(TokenManager&&) noexcept;
  ~TokenManager();

  const ProviderConfig& config() const { return config_; }

  // ---- stored tokens and settings ----
  // The tokens under the configuration's storage_key (the store's in-memory copy).
  Result<OAuthTokens> load_stored_tokens() const;
  // Sets the record under storage_key and saves the token file.
  Status save_tokens(const OAuthTokens& tokens);
  // Removes storage_key (present or not) and saves the token file.
  Status clear_stored_tokens();
  // Whether any value is stored under storage_key; the value is not read.
  bool has_stored_tokens() const;
  ProviderConfig current_provider_config() const { return config_; }
  // Saves `config`; only when that succeeds does it become the one in force.
  Status replace_provider_config(ProviderConfig config);

  // ---- status ----
  // Expired when nothing is stored; otherwise Valid (carrying the access token)
  // when expires_at > now + 60, else Expired. A stored record that cannot be
  // read is an error, never Expired.
  Result<TokenStatus> compute_token_status() const;

  // ---- refresh-task slot ----
  bool refresh_in_progress() const;
  // Takes the task out of the slot and waits for it to end; returns at once
  // when the slot is empty. The slot's lock is not held while waiting.
  void await_refresh_task();
  // Takes the task out of the slot and cancels it without waiting.
  void stop_refresh_task();
  // Puts a running refresh into the slot; one held before is cancelled.
  void set_refresh_task(RefreshTask task);

  // ---- events ----
  // Sends on the manager's channel; false when no receiver is left.
  bool send_event(TokenEvent event) const;
  // Another sender on the manager's channel (keeps the channel open).
  TokenEvents::Sender event_sender() const { return sender_; }
  // Calls `callback` with each event on the manager's own receiver, in order,
  // until the channel closes or the receiver falls behind by more than the
  // channel's capacity; then releases the callback and returns. Returns at once
  // when the manager's receiver was already used up.
  void listen_token_events(std::function<void(TokenEvent)> callback);

  // The HTTP client for requests to the provider.
  const std::shared_ptr<http::Client>& http_client() const { return http_; }

 private:
  friend Result<TokenManager> create_token_manager(const Outside& outside, ProviderConfig config);
  struct Slot {
    mutable sync::Mutex mutex;
    std::optional<RefreshTask> task HALVO_GUARDED_BY(mutex);
  };
  TokenManager(ProviderConfig config, std::shared_ptr<http::Client> http, store::StoreHandle tokens,
               store::StoreHandle settings);
  std::optional<RefreshTask> take_refresh_task();

  ProviderConfig config_;
  std::shared_ptr<http::Client> http_;
  store::StoreHandle token_store_;
  store::StoreHandle config_store_;
  TokenEvents::Sender sender_;
  std::unique_ptr<Slot> slot_;
  std::optional<TokenEvents::Receiver> receiver_;
};

// A manager for "withings", on `outside`'s HTTP client. Its configuration is the stored one; when none is
// stored the built-in default is saved and used. A stored configuration that
// cannot be read is left in its file untouched: the default is used for this
// manager only and a warning (naming no value) is logged. The default's token
// address is read through `outside`'s settings.
Result<TokenManager> get_token_manager(const Outside& outside);

// The configuration stored under "provider:" + name; `name` inside the record
// is not compared with the key. Fails when the settings file cannot be read
// ("Store Build Error: ...", Io), holds no entry for the provider ("Provider
// config not found for: NAME", NotFound) or one that does not read ("Failed to
// deserialize provider config: ...", InvalidData).
Result<ProviderConfig> load_provider_config(std::string_view name);
// Stores `config` under "provider:" + its own name and saves the config file.
Status save_provider_config(const ProviderConfig& config);
// Opens the token store, then the config store, and builds the manager on `outside`'s HTTP client.
Result<TokenManager> create_token_manager(const Outside& outside, ProviderConfig config);

}  // namespace halvo::token_manager
