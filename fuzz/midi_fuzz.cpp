// The dial's MIDI decoder: bytes in, cut into messages (a length byte, a byte
// of milliseconds that pass before it, then the message), handed to the
// driver one after another on a test clock. No crash, whatever arrives; the
// colour reader takes the same bytes as text.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_driver.h"
#include "platform/midi/fake_midi.h"

namespace {

// The fake facility delivers on a thread of its own: one for the whole run, not one
// per input. Decoding never reaches it; it only keeps the driver off the system's.
const std::shared_ptr<halvo::midi::FakeMidi>& fake_midi() {
  static const halvo::time::TestClock clock;
  static const auto midi = std::make_shared<halvo::midi::FakeMidi>(clock);
  return midi;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace buzzer = halvo::buzzer;
  halvo::time::TestClock clock;
  auto driver = buzzer::BuzzerDriver::create(
      {fake_midi(), &clock, [](std::chrono::milliseconds) {}, [](std::chrono::milliseconds) {}});
  std::span<const std::uint8_t> rest(data, size);
  while (rest.size() >= 2) {
    std::size_t n = rest[0] % 8;
    clock.advance(std::chrono::milliseconds(rest[1]));
    rest = rest.subspan(2);
    n = std::min(n, rest.size());
    driver->handle_buzzer_midi_message(rest.first(n));
    rest = rest.subspan(n);
  }
  (void)driver->device_state();
  (void)buzzer::parse_buzzer_color(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
