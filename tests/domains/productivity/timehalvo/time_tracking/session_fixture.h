#pragma once
// What the session command tests share: a dispatcher with the session
// commands, a private data folder, a tap on `tracking_stopped` and a counting
// stand-in for the buzzer LEDs.
#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domains/productivity/timehalvo/time_tracking/buzzer_leds.h"
#include "domains/productivity/timehalvo/time_tracking/command.h"
#include "platform/shell/app.h"
#include "platform/shell/dispatcher.h"
#include "testkit/event_recorder.h"
#include "testkit/temp.h"

namespace halvo::tracking::test {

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
  SessionCommands() {
    register_tracking_commands(dispatcher_);
    set_buzzer_leds(leds_);
  }
  ~SessionCommands() override { set_buzzer_leds(nullptr); }

  Result<std::string> call(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    return dispatcher_.invoke(name, shell::Payload::json(std::move(args)));
  }

  halvo::test::ScopedDataDirs dirs_;
  shell::App app_;
  shell::Dispatcher dispatcher_{app_};
  std::shared_ptr<CountingLeds> leds_ = std::make_shared<CountingLeds>();
  halvo::test::EventRecorder stopped_{"tracking_stopped"};
};

}  // namespace halvo::tracking::test
