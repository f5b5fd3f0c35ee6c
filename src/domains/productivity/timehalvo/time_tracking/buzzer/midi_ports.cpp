/*
 * Reads the MIDI ports through the shared facility without opening any of them: one function hands
 * the input names to its caller, the other writes both directions to the log.
 */
#include "domains/productivity/timehalvo/time_tracking/buzzer/midi_ports.h"

#include <fmt/format.h>

#include "domains/logging/log.h"
#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_driver.h"
#include "support/result.h"

namespace halvo::buzzer {
namespace {

void log_port_line(std::string message) {
  log::info("productivity", {"timehalvo", "buzzer", "debug_list_midi_ports"}, std::move(message));
}

}  // namespace

Result<std::vector<std::string>> list_midi_ports() {
  HALVO_ASSIGN_OR_RETURN(auto inputs, midi::midi_facility()->input_ports());
  std::vector<std::string> names;
  // A port without a name keeps its place, so the list has one entry per input port.
  for (const auto& port : inputs) names.push_back(port.name ? *port.name : "<unknown>");
  return names;
}

Status debug_list_midi_ports() {
  auto facility = midi::midi_facility();
  log_port_line("--- MIDI OUTPUT PORTS ---");
  // An error here returns before the input section and the end marker are logged. Unlike in
  // list_midi_ports, a missing name is logged as empty text.
  HALVO_ASSIGN_OR_RETURN(auto outputs, facility->output_ports());
  for (const auto& port : outputs)
    log_port_line(fmt::format("OUT Port {}: {}", port.index, port.name ? *port.name : std::string()));
  log_port_line("--- MIDI INPUT PORTS ---");
  HALVO_ASSIGN_OR_RETURN(auto inputs, facility->input_ports());
  for (const auto& port : inputs)
    log_port_line(fmt::format("IN  Port {}: {}", port.index, port.name ? *port.name : std::string()));
  log_port_line("--- END OF PORT LIST ---");
  return {};
}

}  // namespace halvo::buzzer
