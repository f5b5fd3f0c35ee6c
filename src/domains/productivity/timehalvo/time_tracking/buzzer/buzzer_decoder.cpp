// The driver's state, the decoding of the dial's messages and the hand-over
// of events to the channel.
#include <thread>

#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_driver.h"
#include "support/process_slot.h"
#include "support/sync/mutex.h"

namespace halvo::buzzer {
namespace {

constexpr std::uint8_t kRotation = 80;
constexpr std::uint8_t kProximity = 81;
constexpr std::uint8_t kButton = 82;

void real_sleep(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

}  // namespace

// Fills in the system's version of each part left empty. The clock must be set before the last
// line, where now() reads it.
BuzzerDriver::BuzzerDriver(Parts parts) : parts_(std::move(parts)) {
  if (!parts_.midi) parts_.midi = midi::midi_facility();
  if (!parts_.clock) parts_.clock = &time::system_clock();
  if (!parts_.pause) parts_.pause = &real_sleep;
  if (!parts_.watchdog_sleep) parts_.watchdog_sleep = &real_sleep;
  state_.last_heartbeat = state_.last_rotation_at = now();
}

std::shared_ptr<BuzzerDriver> BuzzerDriver::create(Parts parts) {
  // Uses new because the constructor is private and std::make_shared could not reach it.
  return std::shared_ptr<BuzzerDriver>(new BuzzerDriver(std::move(parts)));
}

BuzzerDeviceState BuzzerDriver::device_state() const {
  sync::Lock lock(state_mutex_);
  return state_;
}

void BuzzerDriver::set_event_sender(std::shared_ptr<BuzzerEventChannel> channel) {
  sync::Lock lock(sender_mutex_);
  sender_ = std::move(channel);
}

void BuzzerDriver::send_buzzer_event(std::string_view event_type, std::optional<std::uint8_t> value) {
  BuzzerEvent event{std::string(event_type), value};
  // The decoder calls this with the device state locked, so the sender lock is the last one taken.
  sync::Lock lock(sender_mutex_);
  if (sender_) sender_->push(std::move(event));
}

void BuzzerDriver::handle_buzzer_midi_message(std::span<const std::uint8_t> message) {
  if (message.size() < 3) return;
  const std::uint8_t controller = message[1];
  const std::uint8_t value = message[2];
  // Held through the sending of events, so they are queued in the order of the state changes.
  sync::Lock lock(state_mutex_);
  const Instant t = now();
  auto& s = state_;
  switch (controller) {
    case kRotation: {
      // A dropped message leaves the last value alone, so no movement is lost: 10, then 12
      // dropped, then 15 reports 5.
      if (t - s.last_rotation_at < kRotationDebounce) return;
      // The first value is only a baseline, as there is nothing to measure a turn against.
      if (!s.last_rotation_value) {
        s.last_rotation_value = value;
        return;
      }
      // The difference wraps at 128: from 126 to 2 gives 4, a right turn; from 2 to 126 gives 124,
      // a left turn, and the event carries 124 rather than 4.
      const auto d = static_cast<std::uint8_t>(static_cast<std::uint8_t>(value - *s.last_rotation_value) & 0x7F);
      s.last_rotation_at = t;
      s.last_rotation_value = value;
      send_buzzer_event(d < 64 ? "rotation_right" : "rotation_left", d);
      return;
    }
    case kProximity:
      if (value == 0) {
        s.proximity_active = true;
        sync::Lock prox(proximity_mutex_);
        // The first report only starts the period. With zeros at 0, 100 and 260 ms, only the last
        // sends an event, and the period restarts there.
        if (!last_proximity_on_) last_proximity_on_ = t;
        if (t - *last_proximity_on_ > kProximityLimit) {
          last_proximity_on_ = t;
          send_buzzer_event("proximity_on");
        }
      } else if (value == 127) {
        // The value 127 counts as a heartbeat and also ends an active proximity.
        s.last_heartbeat = t;
        send_buzzer_event("heartbeat");
        if (s.proximity_active) {
          s.proximity_active = false;
          send_buzzer_event("proximity_off");
        }
      }
      return;
    case kButton:
      // Only changes send events, so a repeated 127 gives one press and a 0 without a press gives
      // nothing.
      if (value == 127 && !s.button_pressed) {
        s.button_pressed = true;
        send_buzzer_event("press");
      } else if (value == 0 && s.button_pressed) {
        s.button_pressed = false;
        send_buzzer_event("release");
      }
      return;
    default:
      return;
  }
}

namespace {

ProcessSlot<BuzzerDriver>& driver_slot() {
  // Never deleted, so the slot stays usable for threads still running during static destruction.
  static auto* slot = new ProcessSlot<BuzzerDriver>(+[] { return BuzzerDriver::create({}); });
  return *slot;
}

}  // namespace

std::shared_ptr<BuzzerDriver> buzzer_driver() { return driver_slot().get(); }
void set_buzzer_driver(std::shared_ptr<BuzzerDriver> driver) { driver_slot().set(std::move(driver)); }

}  // namespace halvo::buzzer
