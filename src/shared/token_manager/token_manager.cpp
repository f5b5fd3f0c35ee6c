#include "shared/token_manager/token_manager.h"

#include <string>
#include <utility>

#include "domains/logging/log.h"
#include "shared/token_manager/token_clock.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::token_manager {
namespace {

// A reader's message about a stored file, without the stored text the parser
// quotes: a damaged token or settings file would otherwise put the secret it
// holds into the answer ("...; last read: '\"SECRET'"). The record layer's
// texts quote only a value of the wrong kind, never a secret's text field.
std::string without_stored_text(std::string_view message) {
  std::string out(message);
  // The parser's "; last read: '<what it read>'", before "; expected ..." or the end.
  if (auto at = out.find("; last read: '"); at != std::string::npos) {
    std::size_t end = out.rfind("'; expected ");
    if (end == std::string::npos || end < at) end = out.rfind("': ");
    if (end == std::string::npos || end < at) end = out.rfind('\'');
    if (end != std::string::npos && end > at + 13)
      out.erase(at, end + 1 - at);
    else
      out.erase(at);
  }
  return out;
}

}  // namespace

// ---- settings -------------------------------------------------------------

Result<ProviderConfig> load_provider_config(std::string_view name) {
  auto store = store::Store::open(kConfigStoreFile);
  if (!store) return fail(ErrorKind::Io, "Store Build Error: " + without_stored_text(store.error().text()));
  auto value = (*store)->get(config_key(name));
  if (!value) return fail(ErrorKind::NotFound, "Provider config not found for: " + std::string(name));
  auto config = json::from_value<ProviderConfig>(*value);
  if (!config)
    return fail(ErrorKind::InvalidData, "Failed to deserialize provider config: " + without_stored_text(config.error().text()));
  return std::move(*config);
}

Status save_provider_config(const ProviderConfig& config) {
  auto store = store::Store::open(kConfigStoreFile);
  if (!store) return fail("Store Build Error: " + without_stored_text(store.error().text()));
  if (auto s = (*store)->set_and_save(config_key(config.name), json::to_value(config)); !s)
    return fail(s.error().context("Store Save Error: "));
  return {};
}

Result<TokenManager> create_token_manager(const Outside& outside, ProviderConfig config) {
  auto tokens = store::Store::open(kTokenStoreFile);
  if (!tokens) return fail("Token Store Build Error: " + without_stored_text(tokens.error().text()));
  auto settings = store::Store::open(kConfigStoreFile);
  if (!settings) return fail("Config Store Build Error: " + without_stored_text(settings.error().text()));
  return TokenManager(std::move(config), outside.http(), std::move(*tokens), std::move(*settings));
}

Result<TokenManager> get_token_manager(const Outside& outside) {
  const std::string_view name = kWithings;
  auto loaded = load_provider_config(name);
  if (loaded) return create_token_manager(outside, std::move(*loaded));

  ProviderConfig fallback = default_provider_config(outside.setting());
  if (loaded.error().is(ErrorKind::NotFound)) {
    // A fresh installation: write the default so that it can be edited later.
    HALVO_TRY(save_provider_config(fallback));
  }
  auto manager = create_token_manager(outside, std::move(fallback));
  // Said only when the built-in settings are really in use: a settings file
  // that cannot be read fails the manager above, and nothing is said then.
  // What the user has is kept; the reader's message may quote values, so it
  // stays out of the log.
  if (manager && !loaded.error().is(ErrorKind::NotFound))
    log::warn("auth", log::Origin{"oauth", "token_manager", "get_token_manager"},
              loaded.error().is(ErrorKind::Io)
                  ? "Provider settings file cannot be read; using the built-in settings and leaving the file as it is"
                  : "Stored provider settings are invalid; using the built-in settings and leaving the stored entry "
                    "as it is",
              {{"provider", std::string(name)}});
  return manager;
}

// ---- the manager -----------------------------------------------------------

TokenManager::TokenManager(ProviderConfig config, std::shared_ptr<http::Client> http, store::StoreHandle tokens,
                           store::StoreHandle settings)
    : config_(std::move(config)),
      http_(std::move(http)),
      token_store_(std::move(tokens)),
      config_store_(std::move(settings)),
      slot_(std::make_unique<Slot>()) {
  auto [tx, rx] = TokenEvents::open(kEventCapacity);
  sender_ = std::move(tx);
  // The receiver that came with the channel is dropped; the manager subscribes its own.
  { auto discarded = std::move(rx); }
  receiver_.emplace(sender_.subscribe());
}

TokenManager& TokenManager::operator=(TokenManager&& other) noexcept {
  if (this != &other) {
    stop_refresh_task();
    config_ = std::move(other.config_);
    http_ = std::move(other.http_);
    token_store_ = std::move(other.token_store_);
    config_store_ = std::move(other.config_store_);
    sender_ = std::move(other.sender_);
    slot_ = std::move(other.slot_);
    receiver_ = std::move(other.receiver_);
  }
  return *this;
}

TokenManager::~TokenManager() { stop_refresh_task(); }

Result<OAuthTokens> TokenManager::load_stored_tokens() const {
  auto value = token_store_->get(config_.storage_key);
  if (!value) return fail("No tokens found for provider: " + config_.name);
  auto tokens = json::from_value<OAuthTokens>(*value);
  if (!tokens) return fail("Failed to deserialize tokens: " + without_stored_text(tokens.error().text()));
  return std::move(*tokens);
}

Status TokenManager::save_tokens(const OAuthTokens& tokens) {
  if (auto s = token_store_->set_and_save(config_.storage_key, json::to_value(tokens)); !s)
    return fail(s.error().context("Token Store Save Error: "));
  return {};
}

Status TokenManager::clear_stored_tokens() {
  if (auto s = token_store_->remove_and_save(config_.storage_key); !s) return fail(s.error().context("Token Store Save Error: "));
  return {};
}

bool TokenManager::has_stored_tokens() const { return token_store_->has(config_.storage_key); }

Status TokenManager::replace_provider_config(ProviderConfig config) {
  if (auto s = save_provider_config(config); !s) return s;
  config_ = std::move(config);
  return {};
}

Result<TokenStatus> TokenManager::compute_token_status() const {
  if (!has_stored_tokens()) return TokenStatus{Expired{}};
  HALVO_ASSIGN_OR_RETURN(auto tokens, load_stored_tokens());
  const std::int64_t now = unix_now();
  // An Instant spans about 292 years either side of the epoch, so now + 60 cannot overflow.
  if (tokens.expires_at > now + kExpiryMarginSeconds) {
    return TokenStatus{Valid{std::move(tokens.access_token)}};
  }
  return TokenStatus{Expired{}};
}

std::optional<RefreshTask> TokenManager::take_refresh_task() {
  if (!slot_) return std::nullopt;
  sync::Lock lock(slot_->mutex);
  return std::exchange(slot_->task, std::nullopt);
}

bool TokenManager::refresh_in_progress() const {
  if (!slot_) return false;
  sync::Lock lock(slot_->mutex);
  return slot_->task.has_value();
}

void TokenManager::await_refresh_task() {
  if (auto task = take_refresh_task()) task->wait();
}

void TokenManager::stop_refresh_task() {
  if (auto task = take_refresh_task()) task->cancel();
}

void TokenManager::set_refresh_task(RefreshTask task) {
  std::optional<RefreshTask> previous;
  {
    sync::Lock lock(slot_->mutex);
    previous = std::exchange(slot_->task, std::move(task));
  }
  if (previous) previous->cancel();
}

bool TokenManager::send_event(TokenEvent event) const { return sender_.send(std::move(event)).has_value(); }

void TokenManager::listen_token_events(std::function<void(TokenEvent)> callback) {
  if (receiver_) {
    for (;;) {
      auto event = receiver_->recv();
      if (!event) break;  // closed, or fell behind and lost events
      callback(std::move(*event));
    }
  }
  callback = nullptr;
}

}  // namespace halvo::token_manager
