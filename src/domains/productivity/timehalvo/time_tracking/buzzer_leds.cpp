/*
 * Keeps the process-wide BuzzerLeds in one slot, whose factory supplies a do-nothing
 * implementation.
 */
#include "domains/productivity/timehalvo/time_tracking/buzzer_leds.h"

#include "support/process_slot.h"

namespace halvo::time_tracking {
namespace {

class NoLeds : public BuzzerLeds {
 public:
  Status switch_off() override { return {}; }
};

ProcessSlot<BuzzerLeds>& slot() {
  // Allocated once and not deleted, so the slot stays usable while other static objects are
  // destroyed at exit.
  static auto* s =
      new ProcessSlot<BuzzerLeds>(+[]() -> std::shared_ptr<BuzzerLeds> { return std::make_shared<NoLeds>(); });
  return *s;
}

}  // namespace

std::shared_ptr<BuzzerLeds> buzzer_leds() { return slot().get(); }
void set_buzzer_leds(std::shared_ptr<BuzzerLeds> leds) { slot().set(std::move(leds)); }

}  // namespace halvo::time_tracking
