/*
 * Starts the driver's listener against fake ports and checks the search for the dial, the first
 * LED reset, the input connection and the watchdog thread. Starting looks at the outputs first and
 * goes on to the inputs even if no LED connection came about; an open input is what leaves the
 * driver running. From then on messages arrive on the facility's thread, while the watchdog
 * compares the last heartbeat with the clock. Tests therefore drain messages, advance the clock
 * and sleep briefly in real time before they look at the state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "buzzer_fixture.h"
#include "domains/logging/log.h"
#include "domains/logging/services/log_store.h"

using namespace halvo;
using namespace halvo::test;
using namespace std::chrono_literals;

namespace {

// The listener's log lines, as "level message".
std::vector<std::string> listener_lines() {
  std::vector<std::string> out;
  auto entries = log::clone_log_store_handle()->snapshot();
  // An unreadable store gives an empty list, which the callers' comparisons then report as missing
  // lines.
  if (!entries) return out;
  for (const auto& e : *entries) {
    if (e->scope.function != "start_buzzer_listener_simple") continue;
    EXPECT_EQ(e->scope.module, "timehalvo");
    EXPECT_EQ(e->scope.file, "buzzer");
    // Levels other than debug and info are all shown as error.
    const char* level = e->level == log::LogLevel::Debug ? "debug" : e->level == log::LogLevel::Info ? "info" : "error";
    out.push_back(std::string(level) + " " + e->message);
  }
  return out;
}

struct ListenerTest : ::testing::Test {
  ListenerTest() { log::start_logging(); }
  // Members are built before the constructor's body runs, so the rig exists before logging starts,
  // although it is declared below the constructor.
  BuzzerRig rig;
};

TEST_F(ListenerTest, FindsTheDialResetsItsLedsAndDeliversItsMessages) {
  EventRecorder events("buzzer-event");
  rig.midi->set_outputs({{"Loopback"}, {"TimeBuzzer 2"}, {"timebuzzer again"}});
  // For inputs the spelling with an underscore matches as well, and the first match wins, so the
  // third port is not opened.
  rig.midi->set_inputs({{"Loopback in"}, {"X time_buzzer"}, {"timebuzzer in"}});
  rig.driver->start_buzzer_listener_simple();
  EXPECT_TRUE(rig.driver->running());
  // The search ignores letter case and ends at the first match; that is why three ports are
  // counted but port 2 is not checked.
  EXPECT_EQ(listener_lines(), (std::vector<std::string>{
                                  "debug Available MIDI ports: 3",
                                  "debug Checking port 0: Loopback",
                                  "debug Checking port 1: TimeBuzzer 2",
                                  "info Found timeBuzzer port at index 1",
                                  "info Connecting to timeBuzzer port at index 1",
                                  "info MIDI connection successful to timeBuzzer",
                                  "debug Sending initial reset (RGB 0,0,0)...",
                                  "debug Initial reset sent to all LEDs",
                              }));
  auto wire = rig.midi->wire();
  ASSERT_EQ(wire.size(), 9u);
  // Controllers 70 to 78 all get 0, the same nine messages that switch a colour off.
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(wire[i].bytes, (std::vector<std::uint8_t>{0xBB, std::uint8_t(70 + i), 0}));
  EXPECT_EQ(wire.front().at, wire.back().at);  // no pauses in the reset
  EXPECT_TRUE(rig.pauses.empty());
  EXPECT_EQ(rig.midi->opened_inputs(), std::vector<std::string>{"X time_buzzer"});
  EXPECT_FALSE(rig.driver->device_state().led_color);  // the reset caches no colour

  // Messages come in on the facility's own thread.
  rig.midi->inject({0xB0, 82, 127});
  rig.midi->inject({0xB0, 82, 0});
  // Waits for the facility's thread to hand over the injected messages, so that both events exist
  // before the comparison.
  rig.midi->drain();
  EXPECT_EQ(events_until_marker(*rig.driver, events), (std::vector<std::string>{ev("press"), ev("release")}));

  // A second start does nothing.
  rig.driver->start_buzzer_listener_simple();
  EXPECT_EQ(rig.midi->opened_inputs().size(), 1u);
  EXPECT_EQ(rig.midi->opened_outputs().size(), 1u);
}

TEST_F(ListenerTest, WithoutADialFallsBackToPortZeroButSendsItNoLedMessages) {
  // The output search does not accept time_buzzer, so neither output counts as the dial.
  rig.midi->set_outputs({{"Synth"}, {"time_buzzer"}});
  rig.midi->set_inputs({{"Synth in"}});
  rig.driver->start_buzzer_listener_simple();
  EXPECT_EQ(listener_lines(), (std::vector<std::string>{
                                  "debug Available MIDI ports: 2",
                                  "debug Checking port 0: Synth",
                                  "debug Checking port 1: time_buzzer",
                                  "debug No timeBuzzer port found, falling back to first port",
                                  "info Connected to first available port",
                              }));
  EXPECT_TRUE(rig.midi->wire().empty());
  EXPECT_EQ(rig.midi->opened_inputs(), std::vector<std::string>{"Synth in"});
  // The fallback connection does not count as an LED output, so a later colour request still
  // fails.
  EXPECT_EQ(rig.driver->apply_buzzer_color("#FF0000").error().text(), "No MIDI output");
  EXPECT_TRUE(rig.midi->wire().empty());
}

TEST_F(ListenerTest, AFailedOpenIsLoggedAndTheInputSideGoesOn) {
  rig.midi->set_outputs({{"timeBuzzer", true, /*fails_open=*/true}});
  rig.midi->set_inputs({{"timeBuzzer"}});
  rig.driver->start_buzzer_listener_simple();
  auto lines = listener_lines();
  ASSERT_FALSE(lines.empty());
  // The error is the last line, so no LED reset was attempted after the failed open.
  EXPECT_EQ(lines.back(), "error MIDI connection to timeBuzzer failed");
  EXPECT_TRUE(rig.driver->running());
  EXPECT_EQ(rig.midi->open_input_count(), 1);
}

// Three causes are tried in turn on one driver: no inputs, an input that does not open, and a
// failed port list. Each must leave the running flag clear, or the next start would return at once
// and test nothing.
TEST_F(ListenerTest, NoInputsOrAFailedInputLeaveTheDriverStopped) {
  rig.midi->set_outputs({});
  rig.driver->start_buzzer_listener_simple();
  EXPECT_EQ(listener_lines(), (std::vector<std::string>{"debug Available MIDI ports: 0",
                                                        "debug No timeBuzzer port found, falling back to first port"}));
  EXPECT_FALSE(rig.driver->running());

  rig.midi->set_inputs({{"timeBuzzer", true, /*fails_open=*/true}});
  rig.driver->start_buzzer_listener_simple();  // stopped, so it runs again
  EXPECT_FALSE(rig.driver->running());
  EXPECT_EQ(rig.midi->open_input_count(), 0);

  rig.midi->fail_lists("MIDI not available: no sequencer");
  rig.driver->start_buzzer_listener_simple();
  EXPECT_FALSE(rig.driver->running());
}

TEST_F(ListenerTest, TheWatchdogEndsASilentProximityOnce) {
  EventRecorder events("buzzer-event");
  rig.midi->set_inputs({{"timeBuzzer"}});
  rig.driver->start_buzzer_listener_simple();
  // The heartbeat has to come first, because one that arrives during a proximity ends it
  // immediately.
  rig.midi->inject({0xB0, 81, 127});  // a heartbeat
  rig.midi->inject({0xB0, 81, 0});    // a hand comes near
  rig.midi->drain();
  // The limit is measured on the test clock, which moves only when advanced, while the watchdog's
  // rounds need real time. Hence each advance is followed by a sleep or a wait. The clock reaches
  // 2.9, 3.0 and 3.1 seconds after the heartbeat, and only the last is more than 3.
  rig.clock.advance(2900ms);
  std::this_thread::sleep_for(150ms);  // several watchdog rounds
  EXPECT_TRUE(rig.driver->device_state().proximity_active);
  rig.clock.advance(100ms);  // exactly 3.0 s is not yet silence
  std::this_thread::sleep_for(150ms);
  EXPECT_TRUE(rig.driver->device_state().proximity_active);
  rig.clock.advance(100ms);  // 3.1 s
  auto got = events.wait_for(2);
  EXPECT_EQ(got, (std::vector<std::string>{ev("heartbeat"), ev("proximity_off")}));
  // Gives the watchdog further rounds in which a repeated proximity_off would show up.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(events_until_marker(*rig.driver, events), (std::vector<std::string>{ev("heartbeat"), ev("proximity_off")}));
  EXPECT_FALSE(rig.driver->device_state().proximity_active);
}

// The watchdog's thread is the driver's: once the running flag has cleared,
// the driver joins it at shut_down, at its own end, or at the next start
// (after a failed input). A watchdog counts its thread's end through a marker
// made in its first sleep.
std::atomic<int> watchdogs_started{0}, watchdogs_ended{0};
// Used as a thread_local object: it is built once per watchdog thread, however often that thread
// sleeps, and destroyed when the thread ends. A join returns after that destruction, so the count
// of ended threads is then up to date.
struct WatchdogMarker {
  WatchdogMarker() { ++watchdogs_started; }
  ~WatchdogMarker() { ++watchdogs_ended; }
};

TEST(BuzzerWatchdog, TheDriverJoinsItsWatchdogOnceTheFlagClears) {
  struct Case {
    const char* what;
    // When false, the start fails at the input after the watchdog was launched, so the driver is
    // not running but still has a thread to join.
    bool input_opens;
    // Clears the flag (or finds it clear) and must return with the watchdog joined.
    std::function<void(std::shared_ptr<buzzer::BuzzerDriver>&, midi::FakeMidi&)> end;
  } cases[] = {
      {"shut_down", true, [](auto& driver, auto&) { driver->shut_down(); }},
      {"the driver's end", true, [](auto& driver, auto&) { driver.reset(); }},
      {"the next start after a failed input", false,
       [](auto& driver, auto& midi) {
         midi.set_inputs({});  // this start stops at the input list and starts no watchdog of its own
         driver->start_buzzer_listener_simple();
       }},
  };
  for (const auto& c : cases) {
    // Declared before the driver, which holds its address, so that the clock outlives it.
    time::TestClock clock;
    auto midi = std::make_shared<midi::FakeMidi>(clock);
    midi->set_inputs({{"timeBuzzer", true, /*fails_open=*/!c.input_opens}});
    auto driver = buzzer::BuzzerDriver::create({
        .midi = midi,
        .clock = &clock,
        .watchdog_sleep =
            [](std::chrono::milliseconds) {
              thread_local WatchdogMarker marker;
              // A real sleep of 50 ms makes a missing join visible: a driver that merely cleared
              // the flag would return while this thread was still asleep.
              std::this_thread::sleep_for(50ms);
            },
    });
    // The counters run on through all cases, so each case compares with its own starting values.
    const int started = watchdogs_started, ended = watchdogs_ended;
    driver->start_buzzer_listener_simple();
    EXPECT_EQ(driver->running(), c.input_opens) << c.what;
    // Its first sleep has begun (a generous limit only bounds a hang).
    for (int i = 0; i < 6000 && watchdogs_started == started; ++i) std::this_thread::sleep_for(10ms);
    // Without a started watchdog the check after the end would prove nothing, so the test stops
    // here.
    ASSERT_EQ(watchdogs_started, started + 1) << c.what;
    c.end(driver, *midi);
    EXPECT_EQ(watchdogs_ended, ended + 1) << c.what;
    // The second case has released the driver, so there is no flag left to read.
    if (driver) {
      EXPECT_FALSE(driver->running()) << c.what;
    }
  }
}

}  // namespace
