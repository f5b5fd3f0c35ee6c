#pragma once
// How the session commands reach the LEDs of the buzzer dial. The buzzer
// driver installs its implementation at start-up; until then (and in tests
// that install none) switching the LEDs off does nothing and succeeds.
#include <memory>

#include "support/result.h"

namespace halvo::time_tracking {

class BuzzerLeds {
 public:
  virtual ~BuzzerLeds() = default;
  // Switches all three LEDs off; synchronous.
  virtual Status switch_off() = 0;
};

// The implementation in force: the installed one, or the one that does nothing.
std::shared_ptr<BuzzerLeds> buzzer_leds();
// Installs `leds` for the whole process; nullptr puts the one that does nothing back.
void set_buzzer_leds(std::shared_ptr<BuzzerLeds> leds);

}  // namespace halvo::time_tracking
