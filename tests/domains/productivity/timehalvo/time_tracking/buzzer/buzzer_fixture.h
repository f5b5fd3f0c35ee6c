#pragma once
// A driver over the fake MIDI facility and a test clock. LED gaps move the
// clock instead of sleeping; the watchdog sleeps for real (briefly) and reads
// the test clock, so a test decides how long the heartbeat has been silent.
// Events reach the window through the driver's own channel.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_driver.h"
#include "platform/midi/fake_midi.h"
#include "testkit/event_recorder.h"

namespace halvo::test {

// The events recorded before a marker event the test sends last, so that
// "no event" is seen without waiting for a time.
inline std::vector<std::string> events_until_marker(buzzer::BuzzerDriver& driver, const EventRecorder& events) {
  static std::atomic<int> markers{0};
  const std::string name = "marker-" + std::to_string(++markers);
  driver.send_buzzer_event(name);
  const std::string marker = R"({"event_type":")" + name + R"(","value":null})";
  for (int i = 0; i < 1000; ++i) {  // up to 10 s on a loaded machine
    auto got = events.payloads();
    for (std::size_t k = 0; k < got.size(); ++k)
      if (got[k] == marker) return {got.begin(), got.begin() + static_cast<long>(k)};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {"no marker arrived"};
}

inline std::string ev(const std::string& type) { return R"({"event_type":")" + type + R"(","value":null})"; }
inline std::string ev(const std::string& type, int value) {
  return R"({"event_type":")" + type + R"(","value":)" + std::to_string(value) + "}";
}

struct BuzzerRig {
  time::TestClock clock;
  std::shared_ptr<midi::FakeMidi> midi = std::make_shared<midi::FakeMidi>(clock);
  std::vector<std::chrono::milliseconds> pauses;  // only touched by the thread that sets colours
  std::shared_ptr<buzzer::BuzzerDriver> driver;

  explicit BuzzerRig(bool with_channel = true) : with_channel_(with_channel) {
    driver = buzzer::BuzzerDriver::create({
        .midi = midi,
        .clock = &clock,
        .pause = [this](std::chrono::milliseconds d) { pauses.push_back(d), clock.advance(d); },
        .watchdog_sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); },
    });
    if (with_channel) driver->set_event_sender(buzzer::BuzzerEventChannel::create());
  }
  ~BuzzerRig() {
    driver->shut_down();
    midi->drain();
    // Nothing of this rig may reach the next test's recorders.
    if (with_channel_) (void)events_until_marker(*driver, own_events_);
  }

  void message(std::vector<std::uint8_t> bytes) { driver->handle_buzzer_midi_message(bytes); }
  void after(std::chrono::milliseconds d, std::vector<std::uint8_t> bytes) {
    clock.advance(d);
    message(std::move(bytes));
  }

 private:
  bool with_channel_;
  EventRecorder own_events_{"buzzer-event"};
};

}  // namespace halvo::test
