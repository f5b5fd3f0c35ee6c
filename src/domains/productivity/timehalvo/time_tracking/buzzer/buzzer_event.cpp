#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_event.h"

#include "platform/shell/events.h"
#include "platform/shell/runtime.h"
#include "support/json/value.h"
#include "support/sync/mutex.h"

namespace halvo::buzzer {

std::string buzzer_event_json(const BuzzerEvent& event) {
  json::OrderedValue j;
  j["event_type"] = event.event_type;
  j["value"] = event.value ? json::OrderedValue(*event.value) : json::OrderedValue(nullptr);
  return j.dump();
}

std::shared_ptr<BuzzerEventChannel> BuzzerEventChannel::create() {
  return std::shared_ptr<BuzzerEventChannel>(new BuzzerEventChannel());
}

void BuzzerEventChannel::push(BuzzerEvent event) {
  bool start = false;
  {
    sync::Lock lock(mutex_);
    queue_.push_back(std::move(event));
    start = !std::exchange(draining_, true);
  }
  if (start) shell::spawn([self = shared_from_this()] { self->drain(); });
}

// The one reader: emits until the queue is empty, then lets the next push
// start a new drain. Events pushed meanwhile are emitted by this drain.
void BuzzerEventChannel::drain() {
  while (true) {
    BuzzerEvent next;
    {
      sync::Lock lock(mutex_);
      if (queue_.empty()) {
        draining_ = false;
        return;
      }
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    shell::emit("buzzer-event", buzzer_event_json(next));
  }
}

}  // namespace halvo::buzzer
