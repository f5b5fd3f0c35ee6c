/*
 * Calls the buzzer commands by name through a dispatcher and compares their JSON answers, emitted
 * events, log lines and MIDI traffic. The fixture installs its own fake MIDI facility and driver
 * in process-wide places, from which the commands take them, and removes them at the end. Commands
 * that need managed state fail until that state is registered, so most tests of starting call
 * register_buzzer_states first. Work that goes on after a command has answered is awaited by
 * polling with a time limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "buzzer_fixture.h"
#include "domains/logging/log.h"
#include "domains/logging/services/log_store.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_system.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/register.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer_leds.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::test;
using namespace std::chrono_literals;

namespace {

using ::testing::StartsWith;

// The buzzer commands over a driver and a MIDI facility of the test's own.
struct BuzzerCommands : ::testing::Test {
  // Declared before the harness and so destroyed after it, because the bound commands read this
  // rig's clock.
  BuzzerRig rig;
  test::CommandHarness commands;

  BuzzerCommands() {
    log::start_logging();
    midi::set_midi_facility(rig.midi);
    buzzer::set_buzzer_driver(rig.driver);
    // The room and the states read the rig's clock.
    commands.bind([this](shell::Dispatcher& d) { buzzer::register_buzzer_commands(d, test::outside().with_clock(rig.clock)); });
  }
  // Clears the process-wide pointers so that no later test meets this rig's driver or MIDI. The
  // LED handle is cleared too, since register_buzzer_states installs one.
  ~BuzzerCommands() override {
    time_tracking::set_buzzer_leds(nullptr);
    buzzer::set_buzzer_driver(nullptr);
    midi::set_midi_facility(nullptr);
  }
  // Waits (briefly) until the listener has opened the input.
  void wait_for_listener() {
    // Gives up after 500 rounds of 10 ms, about five seconds, without failing; the caller's own
    // checks must notice that nothing opened.
    for (int i = 0; i < 500 && rig.midi->open_input_count() == 0; ++i) std::this_thread::sleep_for(10ms);
  }
};

// Answered false without reading the call: neither its keys nor a payload of
// bytes make it fail. It is listed with the shell's own commands.
TEST_F(BuzzerCommands, TrackingActiveAnswersFalseAndReadsNothing) {
  EXPECT_EQ(commands.ok("is_tracking_active"), "false");
  EXPECT_EQ(commands.ok("is_tracking_active", {{"active", true}}), "false");
  EXPECT_EQ(commands.dispatcher().invoke("is_tracking_active", shell::Payload::bytes("\x01\x02")).value_or("error"),
            "false");
  const auto* row = commands.dispatcher().find("is_tracking_active");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->mode, shell::Mode::Sync);
  EXPECT_EQ(row->subsystem.number, 1);
  EXPECT_TRUE(row->params.empty());
}

TEST_F(BuzzerCommands, StartsOnceAndTellsTheWindowOnce) {
  // Recording begins before the command runs, so the count below covers both calls.
  EventRecorder status("buzzer-status");
  rig.midi->set_outputs({{"timeBuzzer"}});
  rig.midi->set_inputs({{"timeBuzzer"}});
  rig.clock.set(time::Instant{} + std::chrono::seconds(1740787200) + 500ms);
  buzzer::register_buzzer_states(commands.app(), rig.clock);
  // The answers are JSON, which is why the expected texts contain quotation marks.
  EXPECT_EQ(commands.invoke("start_buzzer").value_or("error"), "\"initialized\"");
  EXPECT_EQ(commands.invoke("start_buzzer").value_or("error"), "\"already initialized\"");
  wait_for_listener();
  EXPECT_TRUE(rig.driver->running());
  auto got = status.payloads();
  ASSERT_EQ(got.size(), 1u);
  // An ordered value keeps the members as they were written, so the comparison of keys also fixes
  // their order.
  auto j = json::OrderedValue::parse(got[0]);
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"message", "status", "timestamp"}));
  EXPECT_EQ(j["message"], "Buzzer system ready");
  EXPECT_EQ(j["status"], "initialized");
  EXPECT_EQ(j["timestamp"], "2025-03-01T00:00:00.500+00:00");  // the room's clock

  // Events of the dial now reach the window.
  EventRecorder events("buzzer-event");
  // Controller 82 is the dial's button, and 127 means pressed.
  rig.midi->inject({0xB0, 82, 127});
  EXPECT_EQ(events.wait_for(1), std::vector<std::string>{ev("press")});
}

TEST_F(BuzzerCommands, MissingStatesAreReportedAndTheFirstCallStillCounts) {
  EventRecorder status("buzzer-status");
  EXPECT_EQ(commands.error("start_buzzer"), "VessaBuzzerState not managed");
  commands.app().manage(std::make_shared<buzzer::VessaBuzzerState>());
  EXPECT_EQ(commands.error("start_buzzer"), "BuzzerState not managed");
  // BuzzerState is still not managed, yet the error is gone: the call before had already marked
  // VessaBuzzerState as initialized when it failed on the second state. No status event was sent
  // and no listener started.
  EXPECT_EQ(commands.invoke("start_buzzer").value_or("error"), "\"already initialized\"");
  EXPECT_TRUE(status.payloads().empty());
  EXPECT_FALSE(rig.driver->running());
}

TEST_F(BuzzerCommands, ARunningDriverIsNotStartedAgain) {
  rig.midi->set_inputs({{"timeBuzzer"}});
  // Started directly and not by the command, so the state's own mark is still unset and the answer
  // comes from the driver's running flag, with a different text.
  rig.driver->start_buzzer_listener_simple();
  buzzer::register_buzzer_states(commands.app(), rig.clock);
  EXPECT_EQ(commands.invoke("start_buzzer").value_or("error"), "\"Buzzer läuft bereits\"");
}

TEST_F(BuzzerCommands, ColourCommandsReadTheirArgumentAndAnswerNull) {
  rig.midi->set_outputs({{"timeBuzzer"}});
  EXPECT_EQ(commands.invoke("set_buzzer_color", {{"color", "#FF8000"}}).value_or("error"), "null");
  EXPECT_EQ(rig.midi->wire().size(), 9u);
  // A number is refused while the arguments are read, so the driver is not reached and the wire
  // keeps its nine messages.
  auto wrong = commands.invoke("set_buzzer_color", {{"color", 5}});
  ASSERT_FALSE(wrong);
  EXPECT_THAT(wrong, HasError(StartsWith("invalid args `color` for command `set_buzzer_color`: ")));
  EXPECT_EQ(rig.midi->wire().size(), 9u);
  // A missing key, null and an empty text all mean off.
  for (json::Value args : {json::Value::object(), json::Value{{"color", nullptr}}, json::Value{{"color", ""}}}) {
    rig.midi->clear_wire();
    ASSERT_TRUE(commands.invoke("reset_buzzer_color"));  // off from another colour, then nothing
    rig.midi->clear_wire();
    // White is sent first so that off is a real change. If the driver already remembered off, the
    // call under test would send nothing and the count of nine would fail.
    ASSERT_TRUE(commands.invoke("set_buzzer_color", {{"color", "#FFFFFF"}}));
    rig.midi->clear_wire();
    EXPECT_EQ(commands.invoke("set_buzzer_color", args).value_or("error"), "null");
    EXPECT_EQ(rig.midi->wire().size(), 9u) << args;
    EXPECT_EQ(rig.midi->wire().back().bytes[2], 0);
  }
  rig.midi->set_outputs({});
  // The rig's driver keeps its open connection and already remembers off, so it would succeed
  // without looking for a port. A fresh driver has to search the empty list.
  buzzer::set_buzzer_driver(buzzer::BuzzerDriver::create({.midi = rig.midi}));  // no connection yet
  EXPECT_EQ(commands.error("reset_buzzer_color"), "No MIDI output");
}

TEST_F(BuzzerCommands, TheSessionCommandsSwitchTheDialOffWithoutWaitingForIt) {
  rig.midi->set_outputs({{"timeBuzzer"}});
  ASSERT_TRUE(rig.driver->apply_buzzer_color("#FF0000"));
  rig.midi->clear_wire();
  buzzer::register_buzzer_states(commands.app(), rig.clock);
  // This is the handle the session commands use; registering the states installed it. The call
  // answers before the messages are out, hence the polling below.
  ASSERT_TRUE(time_tracking::buzzer_leds()->switch_off());
  for (int i = 0; i < 500 && rig.midi->wire().size() < 9; ++i) std::this_thread::sleep_for(10ms);
  auto wire = rig.midi->wire();
  ASSERT_EQ(wire.size(), 9u);
  for (const auto& m : wire) EXPECT_EQ(m.bytes[2], 0);
}

// Collects the messages that debug_list_midi_ports logged, in store order. If the store cannot be
// read, the error becomes the single line, so a failed comparison shows the reason.
std::vector<std::string> port_lines() {
  std::vector<std::string> out;
  auto entries = log::clone_log_store_handle()->snapshot();
  if (!entries) return {"no log store: " + entries.error().text()};
  for (const auto& e : *entries)
    if (e->scope.function == "debug_list_midi_ports") out.push_back(e->message);
  return out;
}

TEST_F(BuzzerCommands, PortListsNameEveryPortInOrder) {
  std::vector<midi::FakePort> outputs;
  // Eleven ports give an index of two digits, which shows that the order is numeric and not
  // alphabetical.
  for (int i = 0; i < 11; ++i) outputs.push_back({"out " + std::to_string(i)});
  outputs[3].name_readable = false;
  rig.midi->set_outputs(outputs);
  rig.midi->set_inputs({{"Dial"}, {"x", false}, {"Dial"}, {"Grüße"}});
  // Only inputs are listed. Equal names are kept, and an unreadable one becomes <unknown>, whereas
  // the log lines below leave it empty.
  EXPECT_EQ(commands.invoke("list_midi_ports").value_or("error"), R"(["Dial","<unknown>","Dial","Grüße"])");
  EXPECT_EQ(commands.invoke("debug_list_midi_ports").value_or("error"), "null");
  auto lines = port_lines();
  // One heading, eleven outputs, a second heading, four inputs and the end marker make 18 lines,
  // so the inputs begin at index 13.
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "--- MIDI OUTPUT PORTS ---");
  EXPECT_EQ(lines[1], "OUT Port 0: out 0");
  EXPECT_EQ(lines[4], "OUT Port 3: ");
  EXPECT_EQ(lines[11], "OUT Port 10: out 10");
  EXPECT_EQ(lines[12], "--- MIDI INPUT PORTS ---");
  EXPECT_EQ(lines[13], "IN  Port 0: Dial");
  EXPECT_EQ(lines[14], "IN  Port 1: ");
  EXPECT_EQ(lines[17], "--- END OF PORT LIST ---");
}

TEST_F(BuzzerCommands, WithoutPortsOnlyTheMarkersAndWithoutMidiAnError) {
  EXPECT_EQ(commands.invoke("list_midi_ports").value_or("error"), "[]");
  EXPECT_EQ(commands.invoke("debug_list_midi_ports").value_or("error"), "null");
  // The exact comparison needs a log store without port lines from an earlier test.
  EXPECT_EQ(port_lines(), (std::vector<std::string>{"--- MIDI OUTPUT PORTS ---", "--- MIDI INPUT PORTS ---",
                                                    "--- END OF PORT LIST ---"}));
  // The listing commands pass the facility's text on unchanged, unlike the colour commands, which
  // answer No MIDI output.
  rig.midi->fail_lists("MIDI not available: no ALSA sequencer (/dev/snd/seq)");
  EXPECT_EQ(commands.error("list_midi_ports"), "MIDI not available: no ALSA sequencer (/dev/snd/seq)");
  EXPECT_EQ(commands.error("debug_list_midi_ports"), "MIDI not available: no ALSA sequencer (/dev/snd/seq)");
}

// The real facility on a machine without a sequencer answers errors and opens nothing.
TEST(SystemMidi, WithoutASequencerEveryListFailsCleanly) {
  // With a sequencer present the results would depend on the ports of the machine, so the test is
  // skipped.
  if (std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has an ALSA sequencer";
  auto midi = midi::make_system_midi();
  auto out = midi->output_ports();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().text(), "MIDI not available: no ALSA sequencer (/dev/snd/seq)");
  EXPECT_FALSE(midi->input_ports());
  EXPECT_FALSE(midi->open_output(midi::Port{}, "tb-out"));
  auto driver = buzzer::BuzzerDriver::create({.midi = midi});
  // Starting reports no error to its caller; the running flag is the sign that nothing was opened.
  driver->start_buzzer_listener_simple();
  EXPECT_FALSE(driver->running());
  EXPECT_EQ(driver->apply_buzzer_color("#FF0000").error().text(), "No MIDI output");
}

}  // namespace
