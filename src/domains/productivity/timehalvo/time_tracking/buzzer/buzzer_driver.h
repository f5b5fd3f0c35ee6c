#pragma once
// The driver of the timeBuzzer dial: it decodes the dial's messages into
// events, finds and opens the dial's ports, watches its heartbeat and colours
// its three LEDs. One driver serves the whole process (buzzer_driver());
// tests build their own over a fake MIDI facility, a test clock and sleepers.
//
// Locks, where two are held at once: start before output and input; output
// before device state; device state before last proximity before event
// sender. Nothing takes two of them in the other order.
//
// The heartbeat watchdog is a thread of the driver's own: it runs for as long
// as the running flag stays set, and the driver joins it once the flag has
// cleared (at the next start, at shut_down and when the driver goes).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_event.h"
#include "platform/midi/midi_facility.h"
#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/time/clock.h"

namespace halvo::buzzer {

using Instant = std::chrono::steady_clock::time_point;
using Sleeper = std::function<void(std::chrono::milliseconds)>;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;  // 0 to 127 each
  bool operator==(const Rgb&) const = default;
};

// What the dial last reported, and the colour last sent to its LEDs.
struct BuzzerDeviceState {
  Instant last_heartbeat;
  Instant last_rotation_at;
  std::optional<Rgb> led_color;
  std::optional<std::uint8_t> last_rotation_value;
  bool button_pressed = false;
  bool proximity_active = false;
};

// "#RRGGBB" (a pair may also be "+" and one digit) halved to 0..127 each;
// anything else, or nothing, is off.
Rgb parse_buzzer_color(std::optional<std::string_view> color);

inline constexpr std::chrono::milliseconds kRotationDebounce{10};
inline constexpr std::chrono::milliseconds kProximityLimit{250};
inline constexpr std::chrono::milliseconds kWatchdogPeriod{250};
inline constexpr double kHeartbeatSilenceSeconds = 3.0;
inline constexpr std::chrono::milliseconds kLedGap{30};

class BuzzerDriver : public std::enable_shared_from_this<BuzzerDriver> {
 public:
  struct Parts {
    std::shared_ptr<midi::MidiFacility> midi;
    const time::Clock* clock = &time::system_clock();
    Sleeper pause;           // the gaps between LED messages
    Sleeper watchdog_sleep;  // the watchdog's period
  };
  static std::shared_ptr<BuzzerDriver> create(Parts parts);
  // Shuts down (see shut_down()).
  ~BuzzerDriver();
  BuzzerDriver(const BuzzerDriver&) = delete;
  BuzzerDriver& operator=(const BuzzerDriver&) = delete;

  // One received message (the status byte is not looked at).
  void handle_buzzer_midi_message(std::span<const std::uint8_t> message);
  // Queues an event on the channel in place; without one it is dropped.
  void send_buzzer_event(std::string_view event_type, std::optional<std::uint8_t> value = std::nullopt);
  void set_event_sender(std::shared_ptr<BuzzerEventChannel> channel);

  // Opens the dial's ports, switches its LEDs off and starts the watchdog;
  // returns once that is done. Does nothing while the driver runs. A watchdog
  // of an earlier start, which has seen or will see the flag clear, is joined
  // first (it ends within one watchdog period).
  void start_buzzer_listener_simple();
  void watch_buzzer_heartbeat();
  bool running() const { return running_.load(); }

  // Gives all three LEDs one colour (none: off). Errors: "No MIDI output",
  // or the facility's send error.
  Status apply_buzzer_color(std::optional<std::string_view> color);

  BuzzerDeviceState device_state() const;
  // Clears the running flag, closes both connections and joins the watchdog
  // (within one watchdog period). The application never does this (its
  // connections and its watchdog end with the process); tests do.
  void shut_down();

 private:
  explicit BuzzerDriver(Parts parts);
  Instant now() const { return parts_.clock->monotonic(); }
  struct Output {
    std::unique_ptr<midi::MidiOutput> connection;
    bool is_dial = false;  // a fallback port takes no LED messages
  };
  void store_output(Output output);
  void send_led_reset();
  bool open_dial_output();
  void join_watchdog() HALVO_REQUIRES(start_mutex_);

  Parts parts_;
  std::atomic<bool> running_{false};

  // Held by a start from its first step to its last, and while the watchdog
  // is joined: a start never finds the thread of another in its slot.
  sync::Mutex start_mutex_;
  std::thread watchdog_ HALVO_GUARDED_BY(start_mutex_);

  sync::Mutex output_mutex_;
  Output output_ HALVO_GUARDED_BY(output_mutex_);
  sync::Mutex input_mutex_;
  std::unique_ptr<midi::MidiInput> input_ HALVO_GUARDED_BY(input_mutex_);
  mutable sync::Mutex state_mutex_;
  BuzzerDeviceState state_ HALVO_GUARDED_BY(state_mutex_);
  sync::Mutex proximity_mutex_;
  std::optional<Instant> last_proximity_on_ HALVO_GUARDED_BY(proximity_mutex_);
  sync::Mutex sender_mutex_;
  std::shared_ptr<BuzzerEventChannel> sender_ HALVO_GUARDED_BY(sender_mutex_);
};

// The process-wide driver (system MIDI, system clock, real sleeps).
std::shared_ptr<BuzzerDriver> buzzer_driver();
// Replaces it (tests); nullptr builds a fresh system one at the next use.
void set_buzzer_driver(std::shared_ptr<BuzzerDriver> driver);

}  // namespace halvo::buzzer
