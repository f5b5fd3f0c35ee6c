/*
 * Keeps a simulated set of MIDI ports in one shared state block, which the facility, its delivery
 * thread and the connections it hands out hold together. Sending appends to a timed record or
 * fails by the number of the send. Injected input goes through a queue to a background loop, which
 * calls the open inputs' callbacks one message at a time. Two mutexes divide the state: one guards
 * the lists, records and queue, the other the live callbacks. Code holding the first must not take
 * the second, because a callback runs under the second and may need the first, for example to
 * send.
 */
#include "platform/midi/fake_midi.h"

#include <algorithm>
#include <map>

#include "support/sync/mutex.h"
#include "support/text/quoted_start.h"

namespace halvo::midi {

// Held by shared_ptr, so an output or input that outlives the FakeMidi still has valid state to
// use and to unregister from. The clock is only referenced, so it must outlive the last holder
// that sends.
struct FakeMidi::Shared {
  explicit Shared(const time::Clock& c) : clock(c) {}
  const time::Clock& clock;

  mutable sync::Mutex mutex;
  std::vector<FakePort> outputs HALVO_GUARDED_BY(mutex), inputs HALVO_GUARDED_BY(mutex);
  std::optional<std::string> list_error HALVO_GUARDED_BY(mutex);
  int sends HALVO_GUARDED_BY(mutex) = 0;
  // Keys are absolute send numbers, counted from the first send of this fake, not from the call
  // that asked for the failure.
  std::map<int, std::string> send_failures HALVO_GUARDED_BY(mutex);  // by the number of the send
  std::vector<WireMessage> wire HALVO_GUARDED_BY(mutex);
  std::vector<OpenedOutput> opened_outputs HALVO_GUARDED_BY(mutex);
  std::vector<std::string> opened_inputs HALVO_GUARDED_BY(mutex);
  int live_outputs HALVO_GUARDED_BY(mutex) = 0;
  int list_calls HALVO_GUARDED_BY(mutex) = 0;

  // Inputs by id; a callback runs under `delivery_mutex`, so closing an
  // input waits for a delivery in progress.
  sync::Mutex delivery_mutex;
  // Callbacks run while the map is being walked with delivery_mutex held, so a callback must not
  // open, close or count inputs of the same fake: that would take the mutex again on the same
  // thread.
  std::map<int, InputCallback> live_inputs HALVO_GUARDED_BY(delivery_mutex);
  int next_input HALVO_GUARDED_BY(delivery_mutex) = 0;

  // Serves two kinds of waiter, the delivery loop (work or stop) and drain() (queue empty and
  // idle). That is why the code uses notify_all: a single wake-up could go to the wrong one.
  sync::CondVar cv;
  std::deque<std::vector<std::uint8_t>> queue HALVO_GUARDED_BY(mutex);
  // True from the moment a message leaves the queue until its callbacks have returned. Without it
  // drain() could see an empty queue and return in the middle of a delivery.
  bool delivering HALVO_GUARDED_BY(mutex) = false;
  bool stopping HALVO_GUARDED_BY(mutex) = false;
};

namespace {

// The member pointer selects outputs or inputs, so the chosen vector is first read here, under the
// lock. The call is counted before the error check, so failed lists count too.
Result<std::vector<Port>> list(FakeMidi::Shared& s, const std::vector<FakePort> FakeMidi::Shared::*which) {
  sync::Lock lock(s.mutex);
  ++s.list_calls;
  if (s.list_error) return fail(*s.list_error);
  std::vector<Port> out;
  const auto& ports = s.*which;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    // The place is part of the identity, so ports of equal name stay distinct: two ports "Pad"
    // become "Pad#0" and "Pad#1".
    Port p{.index = i, .name = ports[i].name, .identity = ports[i].name + "#" + std::to_string(i)};
    // Only the shown name turns into an error. The identity keeps the real name, so such a port
    // can still be found and opened.
    if (!ports[i].name_readable) p.name = fail(std::string("name not readable"));
    out.push_back(std::move(p));
  }
  return out;
}

// The listed port, if the same port is still at that place.
std::optional<FakePort> find(const std::vector<FakePort>& ports, const Port& port) {
  // The lists may have been replaced by shorter ones since the port was listed, so the index is
  // checked before use.
  if (port.index >= ports.size()) return std::nullopt;
  const auto& p = ports[port.index];
  // With "Pad" listed at place 1 the identity is "Pad#1". If "Keys" has that place now, the
  // comparison is "Keys#1" against "Pad#1" and the port counts as gone, even if "Pad" moved
  // elsewhere in the list.
  if (p.name + "#" + std::to_string(port.index) != port.identity) return std::nullopt;
  return p;
}

class Output final : public MidiOutput {
 public:
  Output(std::shared_ptr<FakeMidi::Shared> s, std::string port) : s_(std::move(s)), port_(std::move(port)) {}
  ~Output() override {
    sync::Lock lock(s_->mutex);
    --s_->live_outputs;
  }
  Status send(std::span<const std::uint8_t> message) override {
    sync::Lock lock(s_->mutex);
    // Counted before the failure lookup, so a failing send uses up its number as well, and a
    // scheduled failure strikes once. It leaves nothing in the wire record.
    const int n = ++s_->sends;
    if (auto it = s_->send_failures.find(n); it != s_->send_failures.end()) return fail(it->second);
    // The time is read under the same lock as the append, so records stand in the order in which
    // their times were taken.
    s_->wire.push_back({s_->clock.monotonic(), port_, {message.begin(), message.end()}});
    return {};
  }

 private:
  std::shared_ptr<FakeMidi::Shared> s_;
  std::string port_;
};

class Input final : public MidiInput {
 public:
  Input(std::shared_ptr<FakeMidi::Shared> s, int id) : s_(std::move(s)), id_(id) {}
  ~Input() override {
    // Waits for a running delivery to finish. Once the destructor returns, the callback is not
    // called again, and whatever it refers to may be destroyed.
    sync::Lock lock(s_->delivery_mutex);
    s_->live_inputs.erase(id_);
  }

 private:
  std::shared_ptr<FakeMidi::Shared> s_;
  int id_;
};

// Takes its own shared_ptr, so the state lives as long as the thread runs.
void deliver_loop(std::stop_token stop, std::shared_ptr<FakeMidi::Shared> s) {
  sync::Lock lock(s->mutex);
  while (true) {
    while (!s->stopping && !stop.stop_requested() && s->queue.empty()) s->cv.wait(lock);
    // Stopping wins over waiting work: messages still queued at this point are dropped, not
    // delivered.
    if (s->stopping || stop.stop_requested()) return;
    auto message = std::move(s->queue.front());
    s->queue.pop_front();
    // Set before the mutex is released, in the same locked stretch as the pop, so drain() sees
    // either the queued message or this flag.
    s->delivering = true;
    // Callbacks run without this mutex, so they may send or inject. They must not call drain(),
    // which would wait for the very delivery they are part of.
    lock.unlock();
    {
      sync::Lock deliver(s->delivery_mutex);
      // Inputs are called in order of opening, since ids only grow and the map is sorted by them.
      // The timestamp is a fixed 0.0, and with no input open the message is simply used up.
      for (auto& [id, callback] : s->live_inputs) callback(0.0, message);
    }
    lock.lock();
    s->delivering = false;
    s->cv.notify_all();
  }
}

}  // namespace

FakeMidi::FakeMidi(const time::Clock& clock)
    : shared_(std::make_shared<Shared>(clock)), delivery_([s = shared_](std::stop_token st) { deliver_loop(st, s); }) {}

// The flag is set under the mutex so that the loop cannot miss it between testing its condition
// and going to sleep. The notify is needed because the wait does not watch the stop token; the
// jthread's own stop request would not wake it. The thread is joined afterwards, when delivery_ is
// destroyed.
FakeMidi::~FakeMidi() {
  {
    sync::Lock lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->cv.notify_all();
}

void FakeMidi::set_outputs(std::vector<FakePort> ports) {
  sync::Lock lock(shared_->mutex);
  shared_->outputs = std::move(ports);
}

void FakeMidi::set_inputs(std::vector<FakePort> ports) {
  sync::Lock lock(shared_->mutex);
  shared_->inputs = std::move(ports);
}

void FakeMidi::fail_lists(std::optional<std::string> error) {
  sync::Lock lock(shared_->mutex);
  shared_->list_error = std::move(error);
}

void FakeMidi::fail_send(int k, std::string error) {
  sync::Lock lock(shared_->mutex);
  // After 3 sends, k = 1 stores key 4, and the next send raises the counter to 4 and fails. A k of
  // 0 or less names a send already past and has no effect; repeating a number replaces its text.
  shared_->send_failures[shared_->sends + k] = std::move(error);
}

void FakeMidi::inject(std::vector<std::uint8_t> message) {
  {
    sync::Lock lock(shared_->mutex);
    shared_->queue.push_back(std::move(message));
  }
  shared_->cv.notify_all();
}

void FakeMidi::drain() {
  sync::Lock lock(shared_->mutex);
  while (!shared_->queue.empty() || shared_->delivering) shared_->cv.wait(lock);
}

std::vector<WireMessage> FakeMidi::wire() const {
  sync::Lock lock(shared_->mutex);
  return shared_->wire;
}

void FakeMidi::clear_wire() {
  sync::Lock lock(shared_->mutex);
  shared_->wire.clear();
}

std::vector<OpenedOutput> FakeMidi::opened_outputs() const {
  sync::Lock lock(shared_->mutex);
  return shared_->opened_outputs;
}

std::vector<std::string> FakeMidi::opened_inputs() const {
  sync::Lock lock(shared_->mutex);
  return shared_->opened_inputs;
}

int FakeMidi::open_output_count() const {
  sync::Lock lock(shared_->mutex);
  return shared_->live_outputs;
}

int FakeMidi::open_input_count() const {
  // Takes the delivery mutex, not the state mutex, so the count waits until a delivery in progress
  // is over.
  sync::Lock lock(shared_->delivery_mutex);
  return static_cast<int>(shared_->live_inputs.size());
}

int FakeMidi::list_calls() const {
  sync::Lock lock(shared_->mutex);
  return shared_->list_calls;
}

Result<std::vector<Port>> FakeMidi::output_ports() { return list(*shared_, &Shared::outputs); }
Result<std::vector<Port>> FakeMidi::input_ports() { return list(*shared_, &Shared::inputs); }

Result<std::unique_ptr<MidiOutput>> FakeMidi::open_output(const Port& port, std::string_view connection_name) {
  sync::Lock lock(shared_->mutex);
  auto p = find(shared_->outputs, port);
  if (!p) return fail("MIDI port no longer present: " + text::quoted_start(port.identity));
  if (p->fails_open) return fail("MIDI port could not be opened: " + text::quoted_start(p->name));
  // Recorded only after both checks, so refused opens appear neither here nor in the live count,
  // which ~Output lowers again.
  shared_->opened_outputs.push_back({p->name, std::string(connection_name)});
  ++shared_->live_outputs;
  return std::unique_ptr<MidiOutput>(std::make_unique<Output>(shared_, p->name));
}

Result<std::unique_ptr<MidiInput>> FakeMidi::open_input(const Port& port, InputCallback callback) {
  std::optional<FakePort> p;
  {
    sync::Lock lock(shared_->mutex);
    p = find(shared_->inputs, port);
    if (!p) return fail("MIDI port no longer present: " + text::quoted_start(port.identity));
    if (p->fails_open) return fail("MIDI port could not be opened: " + text::quoted_start(p->name));
    shared_->opened_inputs.push_back(p->name);
  }
  // Taken only after the block above has released the state mutex. Holding both here could
  // deadlock with a callback that holds this one and wants the other in send(). A message still
  // queued when the input is registered reaches it too, even if injected earlier.
  sync::Lock lock(shared_->delivery_mutex);
  const int id = shared_->next_input++;
  shared_->live_inputs.emplace(id, std::move(callback));
  return std::unique_ptr<MidiInput>(std::make_unique<Input>(shared_, id));
}

}  // namespace halvo::midi
