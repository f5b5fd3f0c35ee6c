#include "domains/productivity/timehalvo/time_tracking/buzzer_leds.h"

#include <mutex>

namespace halvo::tracking {
namespace {

class NoLeds : public BuzzerLeds {
 public:
  Status switch_off() override { return {}; }
};

struct Slot {
  std::mutex mutex;
  std::shared_ptr<BuzzerLeds> leds = std::make_shared<NoLeds>();
};

Slot& slot() {
  static Slot* s = new Slot;  // lives for the whole process, also during exit
  return *s;
}

}  // namespace

std::shared_ptr<BuzzerLeds> buzzer_leds() {
  std::lock_guard lock(slot().mutex);
  return slot().leds;
}

void set_buzzer_leds(std::shared_ptr<BuzzerLeds> leds) {
  std::lock_guard lock(slot().mutex);
  slot().leds = leds ? std::move(leds) : std::make_shared<NoLeds>();
}

}  // namespace halvo::tracking
