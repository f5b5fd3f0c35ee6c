// The ALSA sequencer through RtMidi. Every list and every open asks the
// sequencer afresh; a port is opened again by its full ALSA name (which holds
// the client and port numbers), so a device unplugged since the list was
// taken is not mistaken for whatever took its place.
#include <filesystem>

#include <fmt/format.h>
#include <rtmidi/RtMidi.h>

#include "platform/midi/midi_facility.h"
#include "support/process_slot.h"
#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/text/quoted_start.h"

namespace halvo::midi {
namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";
constexpr const char* kClientName = "Halvo";

// RtMidi reports through a callback once one is set; without it errors throw
// and warnings go to standard error. Every object here gets one that keeps
// the last text.
struct ErrorSink {
  std::string text;
  // Static because RtMidi takes a plain function pointer; the sink comes back through the
  // user-data pointer. Warnings are skipped so that a non-empty text means a real error, which is
  // what send() relies on. A later error overwrites an earlier one.
  static void record(RtMidiError::Type type, const std::string& message, void* self) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    static_cast<ErrorSink*>(self)->text = message;
  }
};

Status sequencer_present() {
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be examined counts as absent.
  if (!std::filesystem::exists(kSequencerDevice, ec))
    return fail(fmt::format("MIDI not available: no ALSA sequencer ({})", kSequencerDevice));
  return {};
}

template <class Api>
Result<std::unique_ptr<Api>> make_client(ErrorSink& sink) {
  // Checked before any RtMidi object is built, so a machine without a sequencer gets this text and
  // RtMidi is not called.
  HALVO_TRY(sequencer_present());
  try {
    auto api = std::make_unique<Api>(RtMidi::LINUX_ALSA, kClientName);
    // The client keeps the sink's address, so the sink must stay at that address while the client
    // can still report. The constructor above runs before the callback is set, so its errors
    // arrive as exceptions, hence the catch.
    api->setErrorCallback(&ErrorSink::record, &sink);
    return api;
  } catch (const RtMidiError& e) {
    return fail("MIDI not available: " + e.getMessage());
  }
}

template <class Api>
Result<std::vector<Port>> list_ports() {
  // Declared before the client, so it is destroyed after it.
  ErrorSink sink;
  HALVO_ASSIGN_OR_RETURN(auto api, make_client<Api>(sink));
  std::vector<Port> out;
  const unsigned count = api->getPortCount();
  for (unsigned i = 0; i < count; ++i) {
    // Cleared for each port, so that an error from one name is not reported for the next.
    sink.text.clear();
    std::string name = api->getPortName(i);
    Port port{.index = i, .name = name, .identity = name};
    // With the callback set, a failed name query does not throw but yields an empty string. The
    // port stays in the list with an error for its name, so the remaining indexes still match
    // RtMidi's.
    if (name.empty()) port.name = fail(sink.text.empty() ? std::string("port name not readable") : sink.text);
    out.push_back(std::move(port));
  }
  return out;
}

// The index of the port whose name is `identity` now, if it is still there.
template <class Api>
std::optional<unsigned> find_again(Api& api, const Port& port) {
  const unsigned count = api.getPortCount();
  // Tries the old place first, which settles the usual case with one name query. If a port before
  // it was unplugged, say it moved from index 2 to 1, this comparison fails and the scan below
  // finds it at 1.
  if (port.index < count && api.getPortName(static_cast<unsigned>(port.index)) == port.identity)
    return static_cast<unsigned>(port.index);
  for (unsigned i = 0; i < count; ++i)
    if (api.getPortName(i) == port.identity) return i;
  return std::nullopt;
}

class AlsaOutput final : public MidiOutput {
 public:
  AlsaOutput(std::unique_ptr<RtMidiOut> out, std::unique_ptr<ErrorSink> sink)
      : out_(std::move(out)), sink_(std::move(sink)) {}
  ~AlsaOutput() override {
    sync::Lock lock(mutex_);
    out_->closePort();
  }
  Status send(std::span<const std::uint8_t> message) override {
    // Makes clearing the text, sending and reading the text one step. Otherwise two threads on the
    // same connection could take each other's errors.
    sync::Lock lock(mutex_);
    sink_->text.clear();
    out_->sendMessage(message.data(), message.size());
    if (!sink_->text.empty()) return fail(sink_->text);
    return {};
  }

 private:
  sync::Mutex mutex_;
  std::unique_ptr<RtMidiOut> out_ HALVO_GUARDED_BY(mutex_);
  std::unique_ptr<ErrorSink> sink_;
};

class AlsaInput final : public MidiInput {
 public:
  AlsaInput(std::unique_ptr<RtMidiIn> in, std::unique_ptr<ErrorSink> sink, std::unique_ptr<InputCallback> callback)
      : in_(std::move(in)), sink_(std::move(sink)), callback_(std::move(callback)) {}
  ~AlsaInput() override {
    // RtMidi holds a raw pointer to the object owned by callback_. It is made to drop it here,
    // before the members are destroyed.
    in_->cancelCallback();
    in_->closePort();
  }

  // The user pointer is the InputCallback given to setCallback. The span refers to RtMidi's own
  // vector, so a callback that wants the bytes after it returns must copy them.
  static void deliver(double timestamp, std::vector<unsigned char>* message, void* user) {
    if (!message) return;
    (*static_cast<InputCallback*>(user))(timestamp, std::span<const std::uint8_t>(message->data(), message->size()));
  }

 private:
  std::unique_ptr<RtMidiIn> in_;
  std::unique_ptr<ErrorSink> sink_;
  std::unique_ptr<InputCallback> callback_;
};

class AlsaMidi final : public MidiFacility {
 public:
  // Each list creates a client of its own and drops it on return, so no connection to the
  // sequencer stays open between calls.
  Result<std::vector<Port>> output_ports() override { return list_ports<RtMidiOut>(); }
  Result<std::vector<Port>> input_ports() override { return list_ports<RtMidiIn>(); }

  Result<std::unique_ptr<MidiOutput>> open_output(const Port& port, std::string_view connection_name) override {
    // On the heap because the client stores its address: the unique_ptr moves into the AlsaOutput
    // later while the sink itself stays where it is.
    auto sink = std::make_unique<ErrorSink>();
    HALVO_ASSIGN_OR_RETURN(auto out, make_client<RtMidiOut>(*sink));
    auto index = find_again(*out, port);
    if (!index) return fail("MIDI port no longer present: " + text::quoted_start(port.identity));
    // The name queries in find_again may have left a text; clearing it makes any text below come
    // from openPort.
    sink->text.clear();
    out->openPort(*index, std::string(connection_name));
    // Errors go to the sink instead of being thrown, so openPort returns normally even on failure
    // and the state has to be asked for.
    if (!out->isPortOpen()) return fail(sink->text.empty() ? "MIDI port could not be opened" : sink->text);
    return std::unique_ptr<MidiOutput>(std::make_unique<AlsaOutput>(std::move(out), std::move(sink)));
  }

  Result<std::unique_ptr<MidiInput>> open_input(const Port& port, InputCallback callback) override {
    auto sink = std::make_unique<ErrorSink>();
    HALVO_ASSIGN_OR_RETURN(auto in, make_client<RtMidiIn>(*sink));
    auto index = find_again(*in, port);
    if (!index) return fail("MIDI port no longer present: " + text::quoted_start(port.identity));
    // Given a fixed heap address, which setCallback stores and which survives the move into
    // AlsaInput.
    auto cb = std::make_unique<InputCallback>(std::move(callback));
    // The three flags are SysEx, timing and active sensing, which RtMidi drops by default.
    in->ignoreTypes(false, false, false);
    // Set before the port is opened, so the first message already goes to the callback and not to
    // RtMidi's internal queue.
    in->setCallback(&AlsaInput::deliver, cb.get());
    sink->text.clear();
    in->openPort(*index, "tb-in");
    if (!in->isPortOpen()) {
      // cb is declared after in, so it is destroyed first on return; the client must let go of it
      // before that.
      in->cancelCallback();
      return fail(sink->text.empty() ? "MIDI port could not be opened" : sink->text);
    }
    return std::unique_ptr<MidiInput>(std::make_unique<AlsaInput>(std::move(in), std::move(sink), std::move(cb)));
  }
};

}  // namespace

// Building the facility does not touch the sequencer and cannot report its absence; that shows at
// the first list or open.
std::shared_ptr<MidiFacility> make_system_midi() { return std::make_shared<AlsaMidi>(); }

namespace {

ProcessSlot<MidiFacility>& slot() {
  // Created on first use and deliberately not deleted, so the slot is still usable by code that
  // runs during static destruction at exit.
  static auto* s = new ProcessSlot<MidiFacility>(&make_system_midi);
  return *s;
}

}  // namespace

std::shared_ptr<MidiFacility> midi_facility() { return slot().get(); }
void set_midi_facility(std::shared_ptr<MidiFacility> facility) { slot().set(std::move(facility)); }

}  // namespace halvo::midi
