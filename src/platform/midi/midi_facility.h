#pragma once
// The machine's MIDI ports, as the buzzer driver needs them: two lists taken
// afresh on every call (outputs and inputs, each indexed from 0 in list
// order), output connections that send three-byte messages, and input
// connections that hand every received message to a callback on a thread of
// the facility's own. Closing is destruction: dropping a connection resets
// and closes it.
//
// The process-wide facility is the ALSA sequencer through RtMidi. Where the
// machine has no sequencer, the lists fail with a clear text and nothing is
// opened; nothing crashes.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace halvo::midi {

// One listed port. `name` is the device's product name as the system gives
// it, or the error text when it cannot be read. `identity` tells the port
// apart when it is opened later (a port unplugged since the list was taken
// is not found again).
struct Port {
  std::size_t index = 0;
  Result<std::string> name = std::string();
  std::string identity;
};

class MidiOutput {
 public:
  virtual ~MidiOutput() = default;  // resets and closes the connection
  // Sends one message (a Control Change is status, controller, value).
  virtual Status send(std::span<const std::uint8_t> message) = 0;
};

class MidiInput {
 public:
  virtual ~MidiInput() = default;  // stops, resets and closes the connection
};

// Called once per complete received message, with the facility's timestamp
// (seconds since the previous message) and the message's bytes.
using InputCallback = std::function<void(double timestamp, std::span<const std::uint8_t> message)>;

class MidiFacility {
 public:
  virtual ~MidiFacility() = default;
  virtual Result<std::vector<Port>> output_ports() = 0;
  virtual Result<std::vector<Port>> input_ports() = 0;
  // Opens a listed output port under a connection name.
  virtual Result<std::unique_ptr<MidiOutput>> open_output(const Port& port, std::string_view connection_name) = 0;
  // Opens a listed input port with nothing filtered out and starts it at once.
  virtual Result<std::unique_ptr<MidiInput>> open_input(const Port& port, InputCallback callback) = 0;
};

// The ALSA sequencer through RtMidi.
std::shared_ptr<MidiFacility> make_system_midi();

// The facility in force for the whole process (the system one unless replaced).
std::shared_ptr<MidiFacility> midi_facility();
void set_midi_facility(std::shared_ptr<MidiFacility> facility);  // nullptr: the system one again

}  // namespace halvo::midi
