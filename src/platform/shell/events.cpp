#include "platform/shell/events.h"
#include "support/sync/mutex.h"

#include <map>
#include <memory>
#include <vector>

namespace halvo::shell {
namespace {

struct Bus {
  sync::Mutex mutex;
  std::uint64_t next HALVO_GUARDED_BY(mutex) = 1;
  std::map<std::uint64_t, std::shared_ptr<EventListener>> listeners HALVO_GUARDED_BY(mutex);
};

Bus& bus() {
  static Bus* b = new Bus;  // lives for the whole process, also during exit
  return *b;
}

}  // namespace

void emit(std::string_view event, std::string json_payload) {
  std::vector<std::shared_ptr<EventListener>> targets;
  {
    sync::Lock lock(bus().mutex);
    targets.reserve(bus().listeners.size());
    for (auto& [_, l] : bus().listeners) targets.push_back(l);
  }
  Event e{std::string(event), std::move(json_payload)};
  for (auto& l : targets) {
    try {
      (*l)(e);
    } catch (...) {
      // A failing listener must not fail the emitter.
    }
  }
}

std::uint64_t subscribe(EventListener listener) {
  sync::Lock lock(bus().mutex);
  auto id = bus().next++;
  bus().listeners.emplace(id, std::make_shared<EventListener>(std::move(listener)));
  return id;
}

void unsubscribe(std::uint64_t token) {
  sync::Lock lock(bus().mutex);
  bus().listeners.erase(token);
}

}  // namespace halvo::shell
