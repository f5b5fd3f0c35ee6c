#pragma once
// A MIDI facility for tests: port lists the test sets (and may change
// between calls), opens and sends that fail on request, input messages
// delivered from a thread of the fake's own, and a record of every message
// sent with the clock's monotonic time at which it went out.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/midi_facility.h"
#include "support/time/clock.h"

namespace halvo::midi {

struct FakePort {
  std::string name;
  bool name_readable = true;
  bool fails_open = false;
};

struct WireMessage {
  std::chrono::steady_clock::time_point at;
  std::string port;  // the name of the port it went to
  std::vector<std::uint8_t> bytes;
};

struct OpenedOutput {
  std::string port;
  std::string connection_name;
};

class FakeMidi final : public MidiFacility {
 public:
  explicit FakeMidi(const time::Clock& clock = time::system_clock());
  ~FakeMidi() override;

  void set_outputs(std::vector<FakePort> ports);
  void set_inputs(std::vector<FakePort> ports);
  // Every list fails with this text from now on (nullopt: lists work again).
  void fail_lists(std::optional<std::string> error);
  // The k-th send from now on (1 = the next one) fails with `error`.
  void fail_send(int k, std::string error = "MIDI send failed");

  // Hands a message to every open input, from the fake's delivery thread.
  void inject(std::vector<std::uint8_t> message);
  // Waits until every injected message has been delivered.
  void drain();

  std::vector<WireMessage> wire() const;
  void clear_wire();
  std::vector<OpenedOutput> opened_outputs() const;
  std::vector<std::string> opened_inputs() const;  // port names, in order of opening
  int open_output_count() const;                   // connections not yet closed
  int open_input_count() const;
  int list_calls() const;

  Result<std::vector<Port>> output_ports() override;
  Result<std::vector<Port>> input_ports() override;
  Result<std::unique_ptr<MidiOutput>> open_output(const Port& port, std::string_view connection_name) override;
  Result<std::unique_ptr<MidiInput>> open_input(const Port& port, InputCallback callback) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::jthread delivery_;
};

}  // namespace halvo::midi
