#include "shared/token_manager/token_events.h"

#include <map>
#include <mutex>
#include <thread>

#include "platform/shell/events.h"
#include "shared/token_manager/token_clock.h"

namespace halvo::oauth {
namespace {

struct Forwarding {
  std::uint64_t id = 0;
  TokenEvents::Sender sender;
};

struct Forwardings {
  std::mutex mutex;
  std::map<std::string, Forwarding, std::less<>> by_provider;
  std::uint64_t next_id = 1;
};

Forwardings& forwardings() {
  // Never destroyed: forwarding threads may still wait while the process exits.
  static auto* f = new Forwardings;
  return *f;
}

}  // namespace

std::string token_event_payload(std::string_view provider, const TokenEvent& event, std::int64_t timestamp) {
  json::Value payload = json::Value::object();
  payload["event"] = to_json(event);
  payload["provider"] = std::string(provider);
  payload["timestamp"] = timestamp;
  return json::write(payload);
}

void forward_token_event(std::string_view provider, TokenEvent event) {
  shell::emit(kTokenEventName, token_event_payload(provider, event, unix_now()));
}

bool start_forwarding(std::string provider, TokenManager manager) {
  auto& all = forwardings();
  std::lock_guard lock(all.mutex);
  if (all.by_provider.contains(provider)) return false;
  const std::uint64_t id = all.next_id++;
  all.by_provider.emplace(provider, Forwarding{id, manager.event_sender()});
  std::thread([provider, id, manager = std::move(manager)]() mutable {
    try {
      manager.listen_token_events([provider](TokenEvent event) { forward_token_event(provider, std::move(event)); });
    } catch (...) {
    }
    auto& registry = forwardings();
    std::lock_guard lock(registry.mutex);
    auto it = registry.by_provider.find(provider);
    if (it != registry.by_provider.end() && it->second.id == id) registry.by_provider.erase(it);
  }).detach();
  return true;
}

bool publish_token_event(std::string_view provider, TokenEvent event) {
  TokenEvents::Sender sender;
  {
    auto& all = forwardings();
    std::lock_guard lock(all.mutex);
    auto it = all.by_provider.find(provider);
    if (it == all.by_provider.end()) return false;
    sender = it->second.sender;
  }
  return sender.send(std::move(event)).has_value();
}

std::size_t running_forwardings() {
  auto& all = forwardings();
  std::lock_guard lock(all.mutex);
  return all.by_provider.size();
}

}  // namespace halvo::oauth
