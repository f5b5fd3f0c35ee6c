#pragma once
// What the dial reports to the front end, and the channel that carries it:
// pushes never wait (they are queued), and the queue is emitted as
// "buzzer-event", in push order, by one drain at a time on the shared runtime.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "support/sync/mutex.h"

namespace halvo::buzzer {

struct BuzzerEvent {
  std::string event_type;
  std::optional<std::uint8_t> value;  // the two rotation events only
};

// {"event_type":"press","value":null}
std::string buzzer_event_json(const BuzzerEvent& event);

class BuzzerEventChannel : public std::enable_shared_from_this<BuzzerEventChannel> {
 public:
  static std::shared_ptr<BuzzerEventChannel> create();
  void push(BuzzerEvent event);

 private:
  BuzzerEventChannel() = default;
  void drain();

  sync::Mutex mutex_;
  std::deque<BuzzerEvent> queue_ HALVO_GUARDED_BY(mutex_);
  bool draining_ HALVO_GUARDED_BY(mutex_) = false;
};

}  // namespace halvo::buzzer
