/*
 * Turns colour texts into MIDI messages for the dial's LEDs and checks what reaches a fake output.
 * A text is parsed into three components, which the driver sends to a matching port as nine spaced
 * messages. The driver remembers the last colour it sent completely and skips an equal request, so
 * the tests clear the recorded wire between calls to see what one call adds. The last test shares
 * one driver between four threads.
 */
#include <gtest/gtest.h>

#include "buzzer_fixture.h"

using namespace halvo;
using namespace halvo::test;
using namespace std::chrono_literals;

namespace {

using buzzer::parse_buzzer_color;
using buzzer::Rgb;

// Each pair of hex digits is halved and rounded down to fit MIDI's 0 to 127: FF is 255 and becomes
// 127, 80 is 128 and becomes 64, 01 becomes 0. A plus sign may take the place of a digit, so +F is
// 15 and becomes 7, while a minus sign makes the whole text off. The accented text has the right
// length of seven bytes but no hex digits after the hash; its literal is split so that 00 is not
// swallowed by the escape.
TEST(BuzzerColorText, IsHalvedHexOrOff) {
  struct Case {
    std::optional<std::string_view> text;
    Rgb rgb;
  } cases[] = {
      {"#FF8000", {127, 64, 0}}, {"#ff8000", {127, 64, 0}}, {"#010101", {0, 0, 0}},  {"#+F+F+F", {7, 7, 7}},
      {"FF8000", {}},            {"#FF80", {}},             {"#FF800000", {}},       {"#GG0000", {}},
      {"#FFGG00", {}},           {"", {}},                  {std::nullopt, {}},      {"#\xC3\xA9\xC3\xA9" "00", {}},
      {"#-F0000", {}},           {"#FFFFFF", {127, 127, 127}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_buzzer_color(c.text), c.rgb) << (c.text ? *c.text : "none");
}

std::vector<std::vector<std::uint8_t>> bytes_of(const std::vector<midi::WireMessage>& wire) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& m : wire) out.push_back(m.bytes);
  return out;
}

// The dial is the second output, so a driver that simply took the first port would fail these
// tests.
struct ColorTest : ::testing::Test {
  BuzzerRig rig;
  ColorTest() { rig.midi->set_outputs({{"Loopback"}, {"TimeBuzzer 2"}}); }
};

// 0xBB is a control change, followed by controller and value. Controllers 0x46 to 0x4E (70 to 78)
// form three groups of red, green and blue, and #FF8000 puts 127, 64, 0 into each group.
TEST_F(ColorTest, SendsNineMessagesThirtyMillisecondsApartAndNothingForTheSameColour) {
  ASSERT_TRUE(rig.driver->apply_buzzer_color("#FF8000"));
  auto wire = rig.midi->wire();
  EXPECT_EQ(bytes_of(wire), (std::vector<std::vector<std::uint8_t>>{{0xBB, 0x46, 0x7F},
                                                                     {0xBB, 0x47, 0x40},
                                                                     {0xBB, 0x48, 0x00},
                                                                     {0xBB, 0x49, 0x7F},
                                                                     {0xBB, 0x4A, 0x40},
                                                                     {0xBB, 0x4B, 0x00},
                                                                     {0xBB, 0x4C, 0x7F},
                                                                     {0xBB, 0x4D, 0x40},
                                                                     {0xBB, 0x4E, 0x00}}));
  for (std::size_t i = 1; i < wire.size(); ++i) EXPECT_EQ(wire[i].at - wire[i - 1].at, 30ms);
  EXPECT_EQ(rig.pauses.size(), 9u);  // the ninth is followed by a pause too
  for (const auto& m : wire) EXPECT_EQ(m.port, "TimeBuzzer 2");
  EXPECT_EQ(rig.midi->opened_outputs().size(), 1u);
  EXPECT_EQ(rig.midi->opened_outputs()[0].connection_name, "tb-out");

  rig.midi->clear_wire();
  // The parsed colours are compared, not the texts, so a change of letter case sends nothing.
  ASSERT_TRUE(rig.driver->apply_buzzer_color("#ff8000"));
  EXPECT_TRUE(rig.midi->wire().empty());
  ASSERT_TRUE(rig.driver->apply_buzzer_color(std::nullopt));  // off is a new colour
  EXPECT_EQ(rig.midi->wire().size(), 9u);
  rig.midi->clear_wire();
  ASSERT_TRUE(rig.driver->apply_buzzer_color("#GG0000"));  // malformed is off, already sent
  EXPECT_TRUE(rig.midi->wire().empty());
  EXPECT_EQ(rig.midi->opened_outputs().size(), 1u);  // the connection is kept
}

// The fifth send fails, which leaves four messages and four pauses: a pause follows a successful
// send only.
TEST_F(ColorTest, AFailedSendStopsAtOnceAndARepeatSendsAgain) {
  rig.midi->fail_send(5, "device gone");
  auto r = rig.driver->apply_buzzer_color("#00FF00");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "device gone");
  EXPECT_EQ(rig.midi->wire().size(), 4u);
  EXPECT_EQ(rig.pauses.size(), 4u);
  // The LEDs may now show a mixture, so no colour is remembered; otherwise the repeat below would
  // be skipped as already sent.
  EXPECT_FALSE(rig.driver->device_state().led_color);

  rig.midi->clear_wire();
  ASSERT_TRUE(rig.driver->apply_buzzer_color("#00FF00"));
  EXPECT_EQ(rig.midi->wire().size(), 9u);
  EXPECT_EQ(rig.driver->device_state().led_color, (Rgb{0, 127, 0}));
}

TEST(BuzzerColor, OnlyAPortNamedLikeTheDialTakesLedMessages) {
  BuzzerRig rig;
  // An output called time_buzzer does not match, although the listener accepts that spelling for
  // an input.
  rig.midi->set_outputs({{"Loopback"}, {"time_buzzer"}, {"Synth"}});
  auto r = rig.driver->apply_buzzer_color("#FF0000");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "No MIDI output");
  EXPECT_TRUE(rig.midi->wire().empty());
  EXPECT_TRUE(rig.midi->opened_outputs().empty());
  EXPECT_FALSE(rig.driver->device_state().led_color);

  rig.midi->set_outputs({});
  EXPECT_EQ(rig.driver->apply_buzzer_color(std::nullopt).error().text(), "No MIDI output");
  // A failed port list, an empty one and a port that does not open all give the same error text.
  rig.midi->fail_lists("MIDI not available: no sequencer");
  EXPECT_EQ(rig.driver->apply_buzzer_color(std::nullopt).error().text(), "No MIDI output");
  rig.midi->fail_lists(std::nullopt);
  rig.midi->set_outputs({{"TIMEBUZZER", true, /*fails_open=*/true}});
  EXPECT_EQ(rig.driver->apply_buzzer_color(std::nullopt).error().text(), "No MIDI output");

  // A name that cannot be read is passed over.
  rig.midi->set_outputs({{"timeBuzzer", false}, {"my timebuzzer"}});
  ASSERT_TRUE(rig.driver->apply_buzzer_color("#FF0000"));
  EXPECT_EQ(rig.midi->wire().front().port, "my timebuzzer");
}

// Two colours asked for at once never interleave on the wire.
TEST(BuzzerColor, ConcurrentRequestsSendWholeColoursOneAfterTheOther) {
  time::TestClock clock;
  auto midi = std::make_shared<midi::FakeMidi>(clock);
  midi->set_outputs({{"timeBuzzer"}});
  // The pause really sleeps, so the four calls overlap in time and unguarded sends would mix.
  auto driver = buzzer::BuzzerDriver::create(
      {.midi = midi, .clock = &clock, .pause = [](std::chrono::milliseconds) { std::this_thread::sleep_for(1ms); }});
  std::vector<std::thread> threads;
  // The colours must differ: a request equal to the one sent just before it would add no messages,
  // and the total would fall short of 36.
  const char* colours[] = {"#FF0000", "#00FF00", "#0000FF", "#FFFFFF"};
  for (const char* c : colours) threads.emplace_back([&, c] { EXPECT_TRUE(driver->apply_buzzer_color(c)); });
  for (auto& t : threads) t.join();
  auto wire = midi->wire();
  ASSERT_EQ(wire.size(), 36u);  // four different colours, nine messages each
  for (std::size_t start = 0; start < wire.size(); start += 9)
    for (std::size_t c = 0; c < 3; ++c) {
      // Within one block every LED gets the same component values: one colour.
      EXPECT_EQ(wire[start + c].bytes[1], 70 + c);
      // Controllers 70, 73 and 76 carry red, and so on for green and blue; a block mixed from two
      // colours would show unequal values here.
      EXPECT_EQ(wire[start + c].bytes[2], wire[start + 3 + c].bytes[2]);
      EXPECT_EQ(wire[start + c].bytes[2], wire[start + 6 + c].bytes[2]);
    }
  driver->shut_down();
}

}  // namespace
