/*
 * Feeds raw MIDI messages to the driver at chosen times and compares the events it emits for the
 * window. The table covers rotation, button and proximity messages, whose meaning depends on
 * earlier messages and on the time between them. Further tests look at the state the decoder
 * keeps, at a driver without an event channel, and at pushes from several threads.
 */
#include <gtest/gtest.h>

#include "buzzer_fixture.h"

using namespace halvo;
using namespace halvo::test;
using namespace std::chrono_literals;

namespace {

// The delay counts from the step before, or from the creation of the rig for the first step, on
// the rig's clock.
struct Step {
  std::chrono::milliseconds after;
  std::vector<std::uint8_t> bytes;
};

struct DecodeCase {
  // Becomes part of the test's name, so it must be unique and consist of letters and digits.
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> events;
};

std::vector<std::uint8_t> cc(std::uint8_t controller, std::uint8_t value) { return {0xB0, controller, value}; }

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesTheEventsOfTheMessages) {
  EventRecorder events("buzzer-event");
  BuzzerRig rig;
  for (const auto& step : GetParam().steps) rig.after(step.after, step.bytes);
  EXPECT_EQ(events_until_marker(*rig.driver, events), GetParam().events);
}

// A rotation is the new value minus the stored one, modulo 128: 10 to 9 gives 127, and 127 to 0
// gives 1. Results from 0 to 63 count as right, from 64 as left. In the debounce case 11 arrives
// after 5 ms and is not stored, so 12 is measured from 10 and gives 2. Near messages repeat only
// after more than 250 ms: in the case with gaps of 300, 100, 100 and 100 ms, the second and the
// fifth message give events.
INSTANTIATE_TEST_SUITE_P(
    Buzzer, Decoding,
    ::testing::Values(
        DecodeCase{"FirstRotationOnlyStores", {{20ms, cc(80, 10)}, {20ms, cc(80, 12)}}, {ev("rotation_right", 2)}},
        DecodeCase{"OneStepLeftIs127", {{20ms, cc(80, 10)}, {20ms, cc(80, 9)}}, {ev("rotation_left", 127)}},
        DecodeCase{"WrapsRight", {{20ms, cc(80, 127)}, {20ms, cc(80, 0)}}, {ev("rotation_right", 1)}},
        DecodeCase{"WrapsLeft", {{20ms, cc(80, 0)}, {20ms, cc(80, 127)}}, {ev("rotation_left", 127)}},
        DecodeCase{"HalfwayIsLeft", {{20ms, cc(80, 0)}, {20ms, cc(80, 64)}}, {ev("rotation_left", 64)}},
        DecodeCase{"SameValueIsZeroRight", {{20ms, cc(80, 5)}, {20ms, cc(80, 5)}}, {ev("rotation_right", 0)}},
        DecodeCase{"DebounceDropsWithoutStoring",
                   {{20ms, cc(80, 9)}, {20ms, cc(80, 10)}, {5ms, cc(80, 11)}, {20ms, cc(80, 12)}},
                   {ev("rotation_right", 1), ev("rotation_right", 2)}},
        DecodeCase{"TooSoonAfterStartIsDropped", {{5ms, cc(80, 9)}, {20ms, cc(80, 10)}, {20ms, cc(80, 11)}},
                   {ev("rotation_right", 1)}},
        DecodeCase{"TwoBytesAreIgnored", {{20ms, {0xB0, 82}}}, {}},
        DecodeCase{"StatusByteIsNotExamined", {{1ms, {0x90, 82, 127}}}, {ev("press")}},
        DecodeCase{"PressOnceReleaseOnce",
                   {{1ms, cc(82, 127)}, {1ms, cc(82, 127)}, {1ms, cc(82, 64)}, {1ms, cc(82, 0)}, {1ms, cc(82, 0)}},
                   {ev("press"), ev("release")}},
        DecodeCase{"ReleaseWithoutPressIsNothing", {{1ms, cc(82, 0)}}, {}},
        DecodeCase{"FirstProximityIsSilentButActive", {{1ms, cc(81, 0)}, {1ms, cc(81, 127)}},
                   {ev("heartbeat"), ev("proximity_off")}},
        DecodeCase{"ProximityAtMostOncePer250ms",
                   {{1ms, cc(81, 0)}, {300ms, cc(81, 0)}, {100ms, cc(81, 0)}, {100ms, cc(81, 0)}, {100ms, cc(81, 0)}},
                   {ev("proximity_on"), ev("proximity_on")}},
        DecodeCase{"Exactly250msIsNotEnough", {{1ms, cc(81, 0)}, {250ms, cc(81, 0)}}, {}},
        DecodeCase{"HeartbeatAloneWithoutProximity", {{1ms, cc(81, 127)}}, {ev("heartbeat")}},
        DecodeCase{"ProximityValue64IsNothing", {{1ms, cc(81, 64)}}, {}},
        DecodeCase{"OtherControllersAreNothing", {{20ms, cc(7, 100)}, {20ms, {0xB0, 80, 3, 99}}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuzzerDecoding, HeartbeatMarksTheTimeAndEndsAProximity) {
  BuzzerRig rig;
  rig.after(1ms, cc(81, 0));
  EXPECT_TRUE(rig.driver->device_state().proximity_active);
  rig.after(2s, cc(81, 127));
  auto s = rig.driver->device_state();
  EXPECT_FALSE(s.proximity_active);
  // The clock stands still between messages, so the stored time must equal the present reading
  // exactly.
  EXPECT_EQ(s.last_heartbeat, rig.clock.monotonic());
}

TEST(BuzzerDecoding, WithoutAChannelEventsAreDroppedButTheStateStillChanges) {
  EventRecorder events("buzzer-event");
  BuzzerRig rig(/*with_channel=*/false);
  rig.after(1ms, cc(82, 127));
  EXPECT_TRUE(rig.driver->device_state().button_pressed);
  // A channel added later does not receive the earlier press, which shows that it was dropped and
  // not held back.
  rig.driver->set_event_sender(buzzer::BuzzerEventChannel::create());
  EXPECT_EQ(events_until_marker(*rig.driver, events), std::vector<std::string>{});
}

// Events pushed from several threads at once all arrive, each thread's in its order.
TEST(BuzzerEvents, ManyPushersLoseNothingAndKeepEachOnesOrder) {
  EventRecorder events("buzzer-event");
  BuzzerRig rig;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // The value is the position in the thread's own series, 0 to 49, which lets the check below
      // find a gap or a swap.
      for (int i = 0; i < 50; ++i) rig.driver->send_buzzer_event("t" + std::to_string(t), static_cast<std::uint8_t>(i));
    });
  for (auto& th : threads) th.join();
  auto got = events.wait_for(200);
  ASSERT_EQ(got.size(), 200u);
  for (int t = 0; t < 4; ++t) {
    // The next value expected from this thread. Other threads' events may lie between, so they are
    // skipped by name; the final count of 50 catches a missing tail.
    int next = 0;
    for (const auto& p : got) {
      if (p.find("\"t" + std::to_string(t) + "\"") != std::string::npos) {
        EXPECT_EQ(p, ev("t" + std::to_string(t), next++));
      }
    }
    EXPECT_EQ(next, 50);
  }
}

}  // namespace
