// The LED colour of the dial: one colour for all three LEDs, or off.
#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_driver.h"
#include "support/sync/mutex.h"
#include "support/text/text.h"

namespace halvo::buzzer {
namespace {

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Two hex digits, or "+" and one.
std::optional<int> hex_pair(char a, char b) {
  auto low = hex_digit(b);
  if (!low) return std::nullopt;
  if (a == '+') return *low;
  auto high = hex_digit(a);
  if (!high) return std::nullopt;
  return *high * 16 + *low;
}

}  // namespace

Rgb parse_buzzer_color(std::optional<std::string_view> color) {
  if (!color || color->size() != 7 || (*color)[0] != '#') return {};
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    auto v = hex_pair((*color)[1 + 2 * i], (*color)[2 + 2 * i]);
    if (!v) return {};
    parts[i] = *v / 2;
  }
  return {static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]), static_cast<std::uint8_t>(parts[2])};
}

// Opens the first output port named like the dial. Another port is never
// taken: LED messages sent to an unrelated device would be its notes.
bool BuzzerDriver::open_dial_output() {
  auto ports = parts_.midi->output_ports();
  if (!ports) return false;
  for (const auto& port : *ports) {
    if (!port.name || text::to_lower(*port.name).find("timebuzzer") == std::string::npos) continue;
    auto connection = parts_.midi->open_output(port, "tb-out");
    if (!connection) return false;
    store_output({std::move(*connection), true});
    return true;
  }
  return false;
}

Status BuzzerDriver::apply_buzzer_color(std::optional<std::string_view> color) {
  bool have_dial = false;
  {
    sync::Lock lock(output_mutex_);
    have_dial = output_.connection && output_.is_dial;
  }
  if (!have_dial) (void)open_dial_output();

  // Held to the end, so two colours never interleave on the wire.
  sync::Lock out(output_mutex_);
  if (!output_.connection || !output_.is_dial) return fail(std::string("No MIDI output"));
  const Rgb rgb = parse_buzzer_color(color);
  {
    sync::Lock lock(state_mutex_);
    if (state_.led_color == rgb) return {};
  }
  const std::uint8_t values[3] = {rgb.r, rgb.g, rgb.b};
  for (std::uint8_t led = 0; led < 3; ++led) {
    for (std::uint8_t component = 0; component < 3; ++component) {
      const std::uint8_t message[3] = {0xBB, static_cast<std::uint8_t>(70 + 3 * led + component), values[component]};
      if (auto sent = output_.connection->send(message); !sent) {
        // What the LEDs show now is not known: the next request sends again.
        sync::Lock lock(state_mutex_);
        state_.led_color.reset();
        return fail(sent.error());
      }
      parts_.pause(kLedGap);
    }
  }
  sync::Lock lock(state_mutex_);
  state_.led_color = rgb;
  return {};
}

}  // namespace halvo::buzzer
