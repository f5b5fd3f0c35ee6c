#pragma once
// What the session command tests share: the session commands bound on a
// harness, a private data folder, a tap on `tracking_stopped` and a counting
// stand-in for the buzzer LEDs.
#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "domains/productivity/timehalvo/time_tracking/buzzer_leds.h"
#include "domains/productivity/timehalvo/time_tracking/tracking_sessions.h"
#include "domains/productivity/timehalvo/time_tracking/register.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/event_recorder.h"
#include "testkit/temp.h"

namespace halvo::time_tracking::test {

class CountingLeds : public BuzzerLeds {
 public:
  Status switch_off() override {
    ++calls;
    return fail("No MIDI output");  // the command goes on all the same
  }
  std::atomic<int> calls{0};
};

class SessionCommands : public ::testing::Test {
 protected:
  SessionCommands() { set_buzzer_leds(leds_); }
  ~SessionCommands() override { set_buzzer_leds(nullptr); }

  halvo::test::ScopedDataDirs dirs_;
  halvo::test::CommandHarness commands_{halvo::test::loopback_outside(), {register_tracking_commands}};
  std::shared_ptr<CountingLeds> leds_ = std::make_shared<CountingLeds>();
  halvo::test::EventRecorder stopped_{"tracking_stopped"};
};

}  // namespace halvo::time_tracking::test
