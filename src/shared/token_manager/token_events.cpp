#include "shared/token_manager/token_events.h"

#include <map>
#include <thread>
#include <vector>

#include "platform/shell/events.h"
#include "shared/token_manager/token_clock.h"
#include "support/sync/mutex.h"

namespace halvo::token_manager {
namespace {

struct Forwarding {
  std::uint64_t id = 0;
  TokenEvents::Sender sender;
  std::thread thread;
};

// The owner of the forwarding threads. A forwarding that stops by itself
// leaves its thread in `ended`, joined by the next start or the close-down.
struct Forwardings {
  sync::Mutex mutex;
  std::map<std::string, Forwarding, std::less<>> by_provider HALVO_GUARDED_BY(mutex);
  std::vector<std::thread> ended HALVO_GUARDED_BY(mutex);
  std::uint64_t next_id HALVO_GUARDED_BY(mutex) = 1;
};

Forwardings& forwardings() {
  // Never destroyed: a thread of a forwarding takes its lock until it is joined.
  static auto* f = new Forwardings;
  return *f;
}

// Joins threads whose forwarding has ended; none waits for a channel.
void join_all(std::vector<std::thread>& threads) {
  for (auto& t : threads)
    if (t.joinable()) t.join();
}

void forward_until_closed(const std::string& provider, std::uint64_t id, TokenManager& manager) {
  try {
    manager.listen_token_events([provider](TokenEvent event) { forward_token_event(provider, std::move(event)); });
  } catch (...) {
  }
  auto& all = forwardings();
  sync::Lock lock(all.mutex);
  auto it = all.by_provider.find(provider);
  if (it == all.by_provider.end() || it->second.id != id) return;  // taken by the close-down, which joins it
  all.ended.push_back(std::move(it->second.thread));
  all.by_provider.erase(it);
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
  std::vector<std::thread> ended;
  bool started = false;
  {
    sync::Lock lock(all.mutex);
    ended.swap(all.ended);
    if (!all.by_provider.contains(provider)) {
      const std::uint64_t id = all.next_id++;
      auto slot = all.by_provider.emplace(provider, Forwarding{id, manager.event_sender(), {}}).first;
      try {
        // Started under the lock: its own end takes the lock, so finds its handle in place.
        slot->second.thread = std::thread([provider, id, manager = std::move(manager)]() mutable {
          forward_until_closed(provider, id, manager);
        });
      } catch (...) {
        all.by_provider.erase(slot);
        throw;
      }
      started = true;
    }
  }
  join_all(ended);
  return started;
}

bool publish_token_event(std::string_view provider, TokenEvent event) {
  TokenEvents::Sender sender;
  {
    auto& all = forwardings();
    sync::Lock lock(all.mutex);
    auto it = all.by_provider.find(provider);
    if (it == all.by_provider.end()) return false;
    sender = it->second.sender;
  }
  return sender.send(std::move(event)).has_value();
}

void end_token_forwardings() {
  std::vector<Forwarding> running;
  std::vector<std::thread> ended;
  {
    auto& all = forwardings();
    sync::Lock lock(all.mutex);
    for (auto& [provider, forwarding] : all.by_provider) running.push_back(std::move(forwarding));
    all.by_provider.clear();
    ended.swap(all.ended);
  }
  for (auto& f : running) f.sender.close();
  for (auto& f : running) ended.push_back(std::move(f.thread));
  join_all(ended);
}

std::size_t running_forwardings() {
  auto& all = forwardings();
  sync::Lock lock(all.mutex);
  return all.by_provider.size();
}

}  // namespace halvo::token_manager
