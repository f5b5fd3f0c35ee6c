// Cost of one command call: in-process through the dispatcher, and a round
// trip over the bridge socket beside a bare Unix-socket echo of frames of the
// same size (the floor the bridge is measured against). Times are per call.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/shell/answer.h"
#include "platform/shell/bridge.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"

using namespace halvo;
using namespace halvo::shell;

namespace {

struct Fixture {
  App app;
  Dispatcher d{app};
  Fixture() {
    Room room(d, kAppShell);
    using namespace params;
    room.sync("is_tracking_active", {}, [](Call&) -> Result<std::string> { return std::string("false"); });
    room.sync("list_midi_ports", {}, [](Call&) -> Result<std::string> { return answer(); });   // synchronous
    room.async("get_log_stats", {}, [](Call&) -> Result<std::string> { return answer(); });     // asynchronous
    // A long answer with escapes in every record, as long as asked.
    room.sync("get_grouped_aspect_tasks", {arg("tasks")}, [this](Call&) -> Result<std::string> { return long_answer; });
  }
  std::string long_answer;
};

void BM_DispatchTrackingActive(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    bool ok = f.d.dispatch("is_tracking_active", {}, [](Result<std::string> r) { benchmark::DoNotOptimize(r); });
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_DispatchTrackingActive);

void BM_DispatchSyncWithoutArguments(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    auto r = f.d.invoke("list_midi_ports");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DispatchSyncWithoutArguments);

void BM_DispatchAsyncWithoutArguments(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    auto r = f.d.invoke("get_log_stats");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DispatchAsyncWithoutArguments)->UseRealTime();

void BM_NameLookup(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    auto* c = f.d.find("shared_git_get_comprehensive_status");
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_NameLookup);

// Times `each` with a client of a bridge server on the fixture's dispatcher, on a
// socket of its own in a temporary folder.
template <typename Each>
void over_socket(benchmark::State& state, Fixture& f, const std::string& name, Each each) {
  auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  auto server = bridge::Server::start(dir / "halvo.sock", f.d, {});
  if (!server) {
    state.SkipWithError(server.error().text().c_str());
    return;
  }
  auto client = bridge::Client::connect(dir / "halvo.sock");
  if (!client) {
    state.SkipWithError(client.error().text().c_str());
    return;
  }
  for (auto _ : state) each(*client);
  (*server)->stop();
  std::filesystem::remove_all(dir);
}

void BM_SocketRoundTrip(benchmark::State& state) {
  Fixture f;
  over_socket(state, f, "halvo-bench", [](bridge::Client& client) {
    auto r = client.invoke("list_midi_ports", Payload());
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_SocketRoundTrip)->UseRealTime();

// An answer of the given size in KiB (one JSON value on one line, as every
// answer), framed as it is and received by the client into room of its size.
// The handler makes each answer afresh, as a real one does: for the 40 MiB one
// most of the time is this process's fresh pages unless it runs with the heaps
// the application gets (GLIBC_TUNABLES=glibc.malloc.hugetlb=1, main/heap_tuning.h).
void BM_SocketRoundTripLongAnswer(benchmark::State& state) {
  Fixture f;
  const auto size = static_cast<std::size_t>(state.range(0)) << 10;
  const std::string record = "{\"task\":\"a \\\"quoted\\\" name \\u00e9\",\"score\":1.5}";
  f.long_answer = "[" + record;
  while (f.long_answer.size() + record.size() + 2 < size) f.long_answer += "," + record;
  f.long_answer += "]";
  f.long_answer.resize(size, ' ');
  over_socket(state, f, "halvo-bench-long", [&](bridge::Client& client) {
    // Taken where it was received, as `halvo invoke` prints it.
    std::size_t got = 0;
    auto r = client.invoke_to("get_grouped_aspect_tasks", Payload(), [&](std::string_view a) { got = a.size(); });
    if (!r || got != size) state.SkipWithError("wrong answer");
    benchmark::DoNotOptimize(got);
  });
}
BENCHMARK(BM_SocketRoundTripLongAnswer)->Arg(64)->Arg(2048)->Arg(16384)->Arg(40960)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor: one line out and one line back over a Unix socket, a thread on
// the other end that reads a line and writes its answer, as the bridge's
// connection thread does, without frames, JSON or dispatch.
void BM_UnixSocketEcho(benchmark::State& state) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  const std::string request = R"({"command":"list_midi_ports","op":"invoke","payload":{}})" "\n";
  const std::string reply = R"({"ok":true,"size":41,"value":{"success":true,"data":null,"error":null}})" "\n";
  std::thread echo([fd = pair[1], &reply] {
    std::string pending;
    char chunk[4096];
    for (;;) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      pending.append(chunk, static_cast<std::size_t>(n));
      for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
        pending.erase(0, nl + 1);
        if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) <= 0) return;
      }
    }
  });
  std::string answer;
  char chunk[4096];
  for (auto _ : state) {
    ::send(pair[0], request.data(), request.size(), MSG_NOSIGNAL);
    answer.clear();
    while (answer.empty() || answer.back() != '\n') {
      ssize_t n = ::recv(pair[0], chunk, sizeof chunk, 0);
      if (n <= 0) break;
      answer.append(chunk, static_cast<std::size_t>(n));
    }
    benchmark::DoNotOptimize(answer);
  }
  ::shutdown(pair[0], SHUT_RDWR);
  echo.join();
  ::close(pair[0]);
  ::close(pair[1]);
}
BENCHMARK(BM_UnixSocketEcho)->UseRealTime();

}  // namespace
