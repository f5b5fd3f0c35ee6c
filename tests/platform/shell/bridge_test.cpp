#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/memory/idle_give_back.h"
#include "platform/shell/answer.h"
#include "platform/shell/answer_frame.h"
#include "platform/shell/bridge.h"
#include "platform/shell/bridge_frame.h"
#include "platform/shell/events.h"
#include "platform/shell/room.h"
#include "testkit/frame_connection.h"
#include "support/json/json.h"
#include "support/sync/mutex.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

using namespace halvo;
using namespace halvo::shell;
using namespace halvo::shell::bridge;
using namespace halvo::shell::params;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A connection that speaks frames by hand: what a hostile or stalled peer sends.
using Raw = test::FrameConnection;

json::Value error_frame(std::string text) { return {{"ok", false}, {"error", std::move(text)}}; }

class BridgeTest : public ::testing::Test {
 protected:
  test::TempDir dir{"halvo-bridge"};
  fs::path socket = dir / "run/sub/halvo.sock";
  App app;
  Dispatcher d{app};
  Room room{d, kAppShell};

  void SetUp() override {
    room.sync("is_tracking_active", {}, [](Call&) -> Result<std::string> { return std::string("false"); });
    room.async("get_logs", {arg("request")}, [](Call& c) -> Result<std::string> {
      auto r = c.arg<std::string>("request");
      if (!r) return fail(r.error());
      return answer("got " + *r);
    });
    room.sync("list_midi_ports", {}, [](Call& c) -> Result<std::string> {
      if (!c.payload().is_bytes()) return answer("json");
      std::vector<int> bytes;
      for (unsigned char b : c.payload().raw()) bytes.push_back(b);
      return answer(bytes);
    });
  }
};

TEST_F(BridgeTest, InvokesOverTheSocketInAPrivateFolder) {
  auto server = Server::start(socket, d, {});
  ASSERT_THAT(server, IsOk());
  struct stat st{};
  ASSERT_EQ(::stat(socket.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto client = Client::connect(socket);
  ASSERT_THAT(client, IsOk());
  EXPECT_EQ(*client->invoke("get_logs", Payload::json({{"request", "x"}})), "\"got x\"");
  EXPECT_EQ(client->invoke("get_logs", Payload::json(json::Value::object())).error().text(),
            "invalid args `request` for command `get_logs`: command get_logs missing required key request");
  EXPECT_EQ(client->invoke("nope", {}).error().text(), "command nope not found");
  EXPECT_EQ(*client->invoke("is_tracking_active", {}), "false");
  EXPECT_EQ(*client->invoke("list_midi_ports", Payload::bytes(std::string("\0\xff", 2))), "[0,255]")
      << "bytes arrive unchanged";

  // A second server on the same socket is refused while the first listens.
  EXPECT_FALSE(Server::start(socket, d, {}));
}

TEST_F(BridgeTest, RefusesAPeerOfAnotherUid) {
  auto server = Server::start(socket, d, {}, ::geteuid() + 1);
  ASSERT_THAT(server, IsOk());
  auto client = Client::connect(socket);
  ASSERT_THAT(client, halvo::test::IsOk());
  auto r = client->invoke("is_tracking_active", {});
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(::testing::HasSubstr("connection refused: peer uid")));
}

TEST_F(BridgeTest, ReplacesAStaleSocketFile) {
  { auto first = Server::start(socket, d, {}); ASSERT_TRUE(first); }
  fs::create_directories(socket.parent_path());
  { std::ofstream(socket) << "stale"; }
  auto second = Server::start(socket, d, {});
  ASSERT_THAT(second, IsOk());
  EXPECT_TRUE(Client::connect(socket));
}

// A later instance that found the socket gone (or this one unreachable) binds its own at the
// path; the earlier one, ending, leaves that socket in place and removes only its own.
TEST_F(BridgeTest, AnEndingServerRemovesOnlyItsOwnSocket) {
  auto first = Server::start(socket, d, {});
  ASSERT_THAT(first, IsOk());
  fs::remove(socket);
  auto second = Server::start(socket, d, {});
  ASSERT_THAT(second, IsOk());
  (*first)->stop();
  auto client = Client::connect(socket);
  ASSERT_THAT(client, IsOk());
  EXPECT_EQ(*client->invoke("is_tracking_active", {}), "false");
  (*second)->stop();
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

TEST_F(BridgeTest, CarriesSecondStartsExitRequestsAndEvents) {
  std::promise<std::vector<std::string>> args;
  std::promise<int> exit_code;
  ServerHooks hooks;
  hooks.on_second_start = [&](std::vector<std::string> a, std::string cwd) {
    a.push_back(cwd);
    args.set_value(std::move(a));
  };
  hooks.on_exit = [&](int code) { exit_code.set_value(code); };
  auto server = Server::start(socket, d, std::move(hooks));
  ASSERT_TRUE(server);

  auto follower = Client::connect(socket);
  ASSERT_THAT(follower, halvo::test::IsOk());
  std::promise<Event> seen;
  std::thread follow([&] {
    (void)follower->follow_events([&](const Event& e) {
      if (e.name != "test-event") return true;
      seen.set_value(e);
      return false;
    });
  });

  auto c = Client::connect(socket);
  ASSERT_THAT(c, halvo::test::IsOk());
  ASSERT_TRUE(c->second_start({"halvo", "halvo://x"}, "/tmp"));
  EXPECT_EQ(args.get_future().get(), (std::vector<std::string>{"halvo", "halvo://x", "/tmp"}));

  // The follower subscribes when its request is answered; emit until it sees one.
  auto got = seen.get_future();
  while (got.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) emit("test-event", "\"a b\"");
  EXPECT_EQ(got.get().payload, "\"a b\"");
  follow.join();

  ASSERT_TRUE(c->request_exit(3));
  EXPECT_EQ(exit_code.get_future().get(), 3);
  auto w = c->window("main");
  ASSERT_THAT(w, halvo::test::IsOk());
  EXPECT_EQ((*w)["title"], "Halvo | Your Data - Simplified");
}

TEST_F(BridgeTest, AnswersHostileFramesWithErrorsAndKeepsServing) {
  int exits = 0;
  ServerHooks hooks;
  hooks.on_exit = [&](int) { ++exits; };
  hooks.on_second_start = [](std::vector<std::string>, std::string) {};
  auto server = Server::start(socket, d, std::move(hooks));
  ASSERT_THAT(server, IsOk());
  Raw raw(socket);
  ASSERT_TRUE(raw.connected());
  const std::string deep = R"({"op":"invoke","command":"get_logs","payload":)" + std::string(100'000, '[') +
                           std::string(100'000, ']') + "}";
  // The answers are the request reader's error texts (their wording is tested with the reader).
  for (const std::string& frame : {std::string(R"({"op":1})"), std::string(R"({"op":"window","label":1})"),
                                  std::string(R"({"op":"second_start","args":["halvo"],"cwd":1})"),
                                  std::string(R"({"op":"exit","code":300})"), std::string(R"({"op":"exit","code":256})"),
                                  deep, std::string("not json")}) {
    auto expected = read_request_text(frame);
    ASSERT_FALSE(expected);
    EXPECT_EQ(raw.ask(frame), error_frame(expected.error().text())) << frame.substr(0, 60);
  }
  EXPECT_EQ(exits, 0);
  // The same connection, and new ones, are still served.
  EXPECT_EQ(raw.ask(R"({"op":"invoke","command":"get_logs","payload":{"request":"x"}})"),
            (json::Value{{"ok", true}, {"size", 7}, {"value", "got x"}}));
  auto client = Client::connect(socket);
  ASSERT_THAT(client, IsOk());
  EXPECT_EQ(*client->invoke("is_tracking_active", {}), "false");
}

TEST_F(BridgeTest, ClosesAFrameBeyondTheLimitAndARequestWhoseRestDoesNotCome) {
  ServerLimits limits;
  limits.max_frame = 1000;
  limits.idle_timeout = 300ms;
  auto server = Server::start(socket, d, {}, ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());

  Raw idle(socket);  // sends nothing: kept beyond the time-out
  ASSERT_TRUE(idle.connected());

  Raw big(socket);
  ASSERT_TRUE(big.send(std::string(5000, ' ')));
  EXPECT_EQ(json::Value::parse(big.line().value()),
            error_frame("frame too long: more than 1000 bytes without a line break"));
  EXPECT_FALSE(big.line()) << "closed";

  Raw stalled(socket);
  ASSERT_TRUE(stalled.send("{\"op\":"));  // half a frame, then nothing
  EXPECT_EQ(json::Value::parse(stalled.line().value()),
            error_frame("connection closed: no more of its request for 300 ms"));
  EXPECT_FALSE(stalled.line()) << "closed";

  // The idle one waited longer than the stalled one, and is served.
  EXPECT_EQ(idle.ask(R"({"op":"invoke","command":"is_tracking_active"})"),
            (json::Value{{"ok", true}, {"size", 5}, {"value", false}}));
  auto client = Client::connect(socket);
  ASSERT_THAT(client, halvo::test::IsOk());
  EXPECT_EQ(*client->invoke("is_tracking_active", {}), "false");
}

// Holds the watcher at the start of a turn, as a stopped process holds it: bytes and time pass
// unseen until it is let go. Its hook may outlive it (the server stops after it).
class WatcherHold {
 public:
  WatcherHold() : state_(std::make_shared<State>()) {}
  ~WatcherHold() { release(); }
  ServerHooks hooks() const {
    ServerHooks h;
    h.before_turn = [state = state_] { state->turn(); };
    return h;
  }
  // Holds the watcher at its next turn; false when it did not get there (the hang bound is generous).
  bool hold() {
    sync::Lock lock(state_->mutex);
    state_->armed = true;
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (!state_->held) {
      if (state_->cv.wait_until(lock, until) == std::cv_status::timeout) return false;
    }
    return true;
  }
  void release() {
    sync::Lock lock(state_->mutex);
    state_->armed = false;
    state_->cv.notify_all();
  }

 private:
  struct State {
    sync::Mutex mutex;
    sync::CondVar cv;
    bool armed HALVO_GUARDED_BY(mutex) = false;
    bool held HALVO_GUARDED_BY(mutex) = false;
    void turn() {
      sync::Lock lock(mutex);
      if (!armed) return;
      held = true;
      cv.notify_all();
      while (armed) cv.wait(lock);
      held = false;
    }
  };
  std::shared_ptr<State> state_;
};

// Whether the peer of `fd` has read everything sent on it (the hang bound is generous).
bool read_by_peer(int fd) {
  for (auto until = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < until;) {
    int unread = 0;
    if (::ioctl(fd, SIOCOUTQ, &unread) != 0) return false;
    if (unread == 0) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// The rest of a request that arrived while the watcher could not look (a stopped instance)
// is read before the request's wait is judged: the request is served, though its wait, by the
// clock, was over when the watcher looked again. A request whose rest did not come is still
// closed, with the reason of the wait that was over.
TEST_F(BridgeTest, ARequestWhoseRestCameWhileTheWatcherWasHeldIsServed) {
  const std::string frame = R"({"op":"invoke","command":"get_logs","payload":{"request":"x"}})";
  const json::Value served{{"ok", true}, {"size", 7}, {"value", "got x"}};
  const struct Case {
    const char* name;
    std::chrono::milliseconds idle, whole;  // the wait for its next part; for the whole request
    bool rest_comes;
    json::Value answer;
  } cases[] = {
      {"the wait for the next part is over", 200ms, 600s, true, served},
      {"the bound for the whole request is over", 600s, 200ms, true, served},
      {"nothing came: the wait for the next part ends", 200ms, 600s, false,
       error_frame("connection closed: no more of its request for 200 ms")},
      {"nothing came: the bound for the whole request ends", 600s, 200ms, false,
       error_frame("connection closed: its request was not whole 200 ms after its first byte")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerLimits limits;
    limits.idle_timeout = c.idle;
    limits.request_timeout = c.whole;
    WatcherHold watcher;
    auto server = Server::start(socket, d, watcher.hooks(), ::geteuid(), limits);
    ASSERT_THAT(server, IsOk());
    Raw raw(socket);
    ASSERT_TRUE(raw.send(frame.substr(0, 20)));
    ASSERT_TRUE(read_by_peer(raw.fd())) << "the first part was never read";
    ASSERT_TRUE(watcher.hold());
    // The first part was read and its waits began before the watcher was held.
    const auto held_at = std::chrono::steady_clock::now();
    if (c.rest_comes) {
      ASSERT_TRUE(raw.send(frame.substr(20) + "\n"));
    }
    // The clock passes the end of the shorter wait while the watcher sees nothing.
    const auto over = held_at + std::min(c.idle, c.whole);
    while (std::chrono::steady_clock::now() <= over) std::this_thread::sleep_until(over + 1ms);
    watcher.release();
    auto line = raw.line();
    ASSERT_TRUE(line) << "closed without an answer";
    EXPECT_EQ(json::Value::parse(*line), c.answer);
    (*server)->stop();
  }
}

// A follower connected by hand: asks for events, then reads only when told.
struct StalledFollower {
  Raw raw;
  explicit StalledFollower(const fs::path& socket) : raw(socket) {
    EXPECT_EQ(raw.ask(R"({"op":"events"})"), (json::Value{{"ok", true}}));
  }
  // The payloads of the events named `name` until the stream ends or `count` arrived.
  std::vector<std::string> read(std::size_t count) {
    std::vector<std::string> payloads;
    while (payloads.size() < count) {
      auto l = raw.line();
      if (!l) break;
      auto e = json::Value::parse(*l);
      if (e["event"] == "bulk") payloads.push_back(e["payload"]);
    }
    return payloads;
  }
};

// Threads of this process named `name` now.
std::size_t threads_named(const std::string& name) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/task"))
    if (test::read_file(e.path() / "comm") == name + "\n") ++n;
  return n;
}

TEST_F(BridgeTest, IdleConnectionsKeepNoCallerOut) {
  ServerLimits limits;
  limits.max_connections = 4;
  limits.max_waiting = 1000;
  auto server = Server::start(socket, d, {}, ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());
  // Connections that send nothing, or half a request, and stay: two
  // descriptors each in this process, within its limit.
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  const std::size_t count = std::min<std::size_t>(500, (files.rlim_cur - 200) / 2);
  std::vector<std::unique_ptr<Raw>> idle;
  for (std::size_t i = 0; i < count; ++i) {
    idle.push_back(std::make_unique<Raw>(socket));
    ASSERT_TRUE(idle.back()->connected()) << i;
    if (i % 2) {
      ASSERT_TRUE(idle.back()->send(R"({"op":)"));
    }
  }
  for (int i = 0; i < 100; ++i) {
    auto client = Client::connect(socket);
    ASSERT_THAT(client, IsOk());
    auto r = client->invoke("get_logs", Payload::json({{"request", std::to_string(i)}}));
    ASSERT_THAT(r, IsOk()) << i;
    EXPECT_EQ(*r, fmt::format("\"got {}\"", i));
  }
  EXPECT_EQ(threads_named("bridge-watch"), 1u);
  EXPECT_LE(threads_named("bridge-work"), limits.max_connections) << "no more workers than requests in work";
  // The idle ones were neither refused nor closed; each is served once it sends a whole request.
  for (std::size_t i : {std::size_t(0), std::size_t(1), count - 1}) {
    pollfd p{idle[i]->fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << i;
    EXPECT_EQ(idle[i]->ask(i % 2 ? R"("window"})" : R"({"op":"window"})").value("ok", false), true) << i;
  }
}

TEST_F(BridgeTest, RefusesARequestBeyondTheLimitInWorkSoThatItsCallerHearsWhy) {
  // Two calls that run until they are let go take both places; a third one
  // runs until it is let go in turn.
  std::promise<void> let_go, let_go_again;
  std::shared_future<void> go = let_go.get_future().share(), go_again = let_go_again.get_future().share();
  std::atomic<int> running{0};
  room.sync("get_grouped_aspect_tasks", {arg("tasks")}, [&](Call&) -> Result<std::string> {
    (++running <= 2 ? go : go_again).wait();
    return answer("done");
  });
  // The application's exit runs on the worker once its caller has heard "ok":
  // here it holds that worker until it is let go.
  std::promise<void> let_exit_go;
  std::shared_future<void> exit_goes = let_exit_go.get_future().share();
  ServerHooks hooks;
  hooks.on_exit = [&](int) { exit_goes.wait(); };
  ServerLimits limits;
  limits.max_connections = 2;
  auto server = Server::start(socket, d, std::move(hooks), ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());
  const std::string held_call = R"({"op":"invoke","command":"get_grouped_aspect_tasks"})";
  Raw first(socket), second(socket);
  ASSERT_TRUE(first.send(held_call + "\n"));
  ASSERT_TRUE(second.send(held_call + "\n"));
  while (running < 2) std::this_thread::sleep_for(1ms);
  Raw waiting(socket);  // waits for its request, and takes no place
  const auto refusal = error_frame("too many connections to the running instance (at most 2)");
  // A request larger than the socket's buffers is still being sent when the
  // refusal comes: the caller's send goes through, and it reads why.
  const std::string large = R"({"op":"invoke","command":"get_logs","payload":{"request":")" +
                            std::string(4u << 20, 'x') + "\"}}";
  for (const std::string& frame : {std::string(R"({"op":"window"})"), large}) {
    Raw refused(socket);
    EXPECT_TRUE(refused.send(frame + "\n")) << "no broken pipe: " << frame.size();
    auto answer = refused.line();
    ASSERT_TRUE(answer) << frame.size();
    EXPECT_EQ(json::Value::parse(*answer), refusal) << frame.size();
    EXPECT_FALSE(refused.line()) << "then closed";
  }
  auto client = Client::connect(socket);
  ASSERT_THAT(client, halvo::test::IsOk());
  auto r = client->invoke("get_logs", Payload::json({{"request", std::string(1u << 20, 'y')}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(json::Value(r.error().text()), refusal["error"]);

  // Calls that end free their places for the next request.
  let_go.set_value();
  EXPECT_EQ(json::Value::parse(first.line().value())["value"], "done");
  EXPECT_EQ(json::Value::parse(second.line().value())["value"], "done");
  EXPECT_EQ(waiting.ask(R"({"op":"window"})").value("ok", false), true);

  // A place is free by the time its answer can be read, while its worker
  // still finishes: with one call held and the exit's worker held after its
  // "ok", a caller that reacts to the "ok" at once takes the exit's place.
  ASSERT_TRUE(first.send(held_call + "\n"));
  while (running < 3) std::this_thread::sleep_for(1ms);
  Raw exiting(socket);
  EXPECT_EQ(exiting.ask(R"({"op":"exit","code":0})"), (json::Value{{"ok", true}}));
  EXPECT_EQ((*server)->requests_in_work(), 1u) << "the exit's place went back before its answer";
  EXPECT_TRUE(waiting.send(R"({"op":"window"})"
                           "\n"));
  // Its worker waits for a thread, which the exit's frees when it is let go;
  // a refusal would come at once.
  const auto until = std::chrono::steady_clock::now() + 120s;
  for (pollfd p{waiting.fd(), POLLIN, 0}; (*server)->requests_in_work() < 2 && ::poll(&p, 1, 0) == 0 &&
                                          std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(1ms);
  let_exit_go.set_value();
  EXPECT_EQ(json::Value::parse(waiting.line().value()).value("ok", false), true);
  let_go_again.set_value();
  EXPECT_EQ(json::Value::parse(first.line().value())["value"], "done");
}

// Waits until the server has read more of some request than `before`.
void wait_until_read(const Server& server, std::size_t before) {
  const auto until = std::chrono::steady_clock::now() + 120s;
  while (server.held_request_bytes() <= before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  ASSERT_GT(server.held_request_bytes(), before) << "the server read nothing";
}

TEST_F(BridgeTest, TheConnectionIdleLongestMakesRoomForANewOne) {
  ServerLimits limits;
  limits.max_waiting = 3;
  auto server = Server::start(socket, d, {}, ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());
  const auto too_many = error_frame("connection closed: more than 3 connections wait for a request");
  {
    // One that is sending a request, then two idle ones.
    Raw sending(socket);
    ASSERT_TRUE(sending.send(R"({"op":)"));
    wait_until_read(**server, 0);
    Raw idle_longest(socket), idle(socket);
    // A fourth: the one idle longest goes, with the reason.
    Raw newest(socket);
    auto answer = idle_longest.line();
    ASSERT_TRUE(answer);
    EXPECT_EQ(json::Value::parse(*answer), too_many);
    EXPECT_FALSE(idle_longest.line());
    EXPECT_EQ(sending.ask(R"("window"})").value("ok", false), true);
    for (Raw* r : {&idle, &newest}) EXPECT_EQ(r->ask(R"({"op":"window"})").value("ok", false), true);
  }
  // With none idle, the one that has waited longest for the rest of its request goes.
  server->reset();
  server = Server::start(socket, d, {}, ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());
  Raw first(socket), second(socket), third(socket);
  for (Raw* r : {&first, &second, &third}) {
    const std::size_t before = (*server)->held_request_bytes();
    ASSERT_TRUE(r->send(R"({"op":)"));
    wait_until_read(**server, before);
  }
  Raw fourth(socket);
  EXPECT_EQ(json::Value::parse(first.line().value_or("{}")), too_many);
  EXPECT_FALSE(first.line());
  for (Raw* r : {&second, &third}) EXPECT_EQ(r->ask(R"("window"})").value("ok", false), true);
  EXPECT_EQ(fourth.ask(R"({"op":"window"})").value("ok", false), true);
}

TEST_F(BridgeTest, RequestsWaitForRoomInTheirBudgetAndOneThatAlonePassesItIsRefused) {
  std::promise<void> let_go;
  std::shared_future<void> go = let_go.get_future().share();
  std::atomic<int> held_calls{0};
  // A call that takes its argument and waits to be let go: its request's room is held until then.
  room.sync("get_grouped_aspect_tasks", {arg("tasks")}, [&](Call& c) -> Result<std::string> {
    auto tasks = c.any("tasks");
    if (!tasks) return fail(tasks.error());
    ++held_calls;
    go.wait();
    return answer(tasks->size());
  });
  ServerLimits limits;
  limits.max_connections = 4;
  limits.request_budget = 8u << 20;
  auto server = Server::start(socket, d, {}, ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());
  auto& bridge = **server;
  auto call_of = [](std::size_t zeros_count) {
    return R"({"op":"invoke","command":"get_grouped_aspect_tasks","payload":{"tasks":)" +
           test::zeros_array(zeros_count) + "}}\n";
  };
  // 150,000 zeros weigh about 5.4 MB: one fits the budget, two together do not.
  Raw first(socket);
  ASSERT_TRUE(first.send(call_of(150'000)));
  while (held_calls < 1) std::this_thread::sleep_for(1ms);
  EXPECT_GT(bridge.held_request_bytes(), 4u << 20) << "a call's room is held until it ends";
  EXPECT_LE(bridge.held_request_bytes(), limits.request_budget);
  // The second waits for room, unread (its sender waits for the socket meanwhile), and takes
  // no place in work; small calls go on beside it.
  Raw second(socket);
  std::jthread second_sender([&] { EXPECT_TRUE(second.send(call_of(150'000))); });
  for (int i = 0; i < 20; ++i) {
    auto client = Client::connect(socket);
    ASSERT_THAT(client, IsOk());
    EXPECT_EQ(client->invoke("get_logs", Payload::json({{"request", std::to_string(i)}})).value_or("failed"),
              fmt::format("\"got {}\"", i));
  }
  EXPECT_EQ(held_calls, 1) << "the second waits for room";
  // (Every request may take its first 256 KiB beside the budget, as a small one does.)
  EXPECT_LE(bridge.held_request_bytes(), limits.request_budget + (256u << 10));
  // Calls that end give their room back: the second is read and served.
  let_go.set_value();
  EXPECT_EQ(json::Value::parse(first.line().value())["value"], 150'000);
  second_sender.join();
  EXPECT_EQ(json::Value::parse(second.line().value())["value"], 150'000);
  EXPECT_EQ(held_calls, 2);
  // One that alone would take more than the budget is refused while it is read.
  {
    Raw too_large(socket);
    (void)too_large.send(call_of(300'000));  // its end may find the connection closed
    auto refusal = too_large.line();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(json::Value::parse(*refusal),
              error_frame("request refused: it would take more than the 8388608 bytes of memory that the running "
                          "instance's requests may hold at once"));
    EXPECT_FALSE(too_large.line()) << "then closed";
  }
  for (Raw* r : {&first, &second}) EXPECT_EQ(r->ask(R"({"op":"window"})").value("ok", false), true);
  // (A worker gives its call's room back a moment after the reply has left.)
  for (auto until = std::chrono::steady_clock::now() + 120s;
       bridge.held_request_bytes() > 0 && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(bridge.held_request_bytes(), 0u) << "every request's room is given back";
}

// Callers that send the start of a long request and then a byte now and
// then hold the budget no longer than a whole request's bound from its first
// byte; requests that wait for room meanwhile are served, or refused saying
// why, within the bounds (which of the two depends on whose bound passes
// first: each is a bound, and either answer is one).
TEST_F(BridgeTest, TricklersKeepNoRequestThatWaitsForRoomUnansweredPastTheBounds) {
  room.sync("get_grouped_aspect_tasks", {arg("tasks")}, [](Call& c) -> Result<std::string> {
    auto tasks = c.any("tasks");
    if (!tasks) return fail(tasks.error());
    return answer(tasks->is_string() ? tasks->get_ref<const std::string&>().size() : tasks->size());
  });
  auto call_of = [](const std::string& tasks) {
    return R"({"op":"invoke","command":"get_grouped_aspect_tasks","payload":{"tasks":)" + tasks + "}}\n";
  };
  // A text of 1 MiB and an array of 300 KiB: more than small calls, less than the budget.
  const std::vector<std::pair<std::string, std::size_t>> waiting_calls{
      {call_of(json::quote(std::string(1u << 20, 't'))), 1u << 20}, {call_of(test::zeros_array(150'000)), 150'000}};
  struct Case {
    std::chrono::milliseconds request_timeout, room_timeout;
    std::string bound_text;  // what a request hears whose bound passed
    bool tricklers_closed;
  };
  const std::vector<Case> cases{
      {2s, 600s, "connection closed: its request was not whole 2000 ms after its first byte", true},
      {600s, 2s,
       "request refused: the 8388608 bytes of memory that the running instance's requests may hold at once had no "
       "room for it within 2000 ms",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound_text);
    ServerLimits limits;
    limits.request_budget = 8u << 20;
    limits.request_timeout = c.request_timeout;
    limits.room_timeout = c.room_timeout;
    auto server = Server::start(socket, d, {}, ::geteuid(), limits);
    ASSERT_THAT(server, IsOk());
    // Four starts of arrays of 100,000 zeros, about 3.6 MB of the budget each: together beyond it.
    std::vector<std::unique_ptr<Raw>> tricklers;
    const std::string start = R"({"op":"invoke","command":"get_grouped_aspect_tasks","payload":{"tasks":[)" +
                              test::zeros_array(100'000).substr(1) + ",";
    for (int i = 0; i < 4; ++i) {
      tricklers.push_back(std::make_unique<Raw>(socket));
      ASSERT_TRUE(tricklers.back()->send(start.substr(0, start.size() - 1)));
    }
    wait_until_read(**server, 7u << 20);
    // Then a byte each, again and again, never waiting for the socket.
    std::jthread trickle([&](std::stop_token stop) {
      while (!stop.stop_requested()) {
        for (auto& t : tricklers) (void)::send(t->fd(), ",0", 2, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(10ms);
      }
    });
    std::vector<std::unique_ptr<Raw>> waiting;
    std::vector<std::jthread> senders;
    for (const auto& [frame, size] : waiting_calls) {
      waiting.push_back(std::make_unique<Raw>(socket));
      senders.emplace_back([&raw = *waiting.back(), &frame] { (void)raw.send(frame); });
    }
    // Small calls answer beside them.
    for (int i = 0; i < 5; ++i) {
      auto client = Client::connect(socket);
      ASSERT_THAT(client, IsOk());
      EXPECT_EQ(client->invoke("get_logs", Payload::json({{"request", "x"}})).value_or("failed"), "\"got x\"");
    }
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      auto line = waiting[i]->line();
      ASSERT_TRUE(line) << i << ": no answer";
      const auto answer = json::Value::parse(*line);
      if (answer.value("ok", false))
        EXPECT_EQ(answer["value"], waiting_calls[i].second) << i;
      else
        EXPECT_EQ(answer, error_frame(c.bound_text)) << i;
    }
    if (c.tricklers_closed) {
      for (auto& t : tricklers) {
        auto line = t->line();
        ASSERT_TRUE(line) << "a trickler heard nothing";
        EXPECT_EQ(json::Value::parse(*line), error_frame(c.bound_text));
        EXPECT_FALSE(t->line()) << "then closed";
      }
      // Their room is back: a request that waited for none is served.
      for (auto until = std::chrono::steady_clock::now() + 120s;
           (*server)->held_request_bytes() > 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
      EXPECT_EQ((*server)->held_request_bytes(), 0u);
      Raw after(socket);
      EXPECT_EQ(after.ask(waiting_calls[0].first.substr(0, waiting_calls[0].first.size() - 1))["value"],
                waiting_calls[0].second);
    }
    trickle.request_stop();
    trickle.join();
    senders.clear();
    server->reset();
  }
}

// Descriptors this process holds now.
std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(BridgeTest, AConnectionThatFindsEveryDescriptorTakenHearsWhyAndServingGoesOn) {
  auto server = Server::start(socket, d, {});
  ASSERT_THAT(server, IsOk());
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = open_descriptors() + 16;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  // Every descriptor taken but one, which the caller's end takes.
  std::vector<int> taken;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  ASSERT_FALSE(taken.empty());
  ::close(taken.back());
  taken.pop_back();
  std::optional<std::string> answer;
  {
    Raw refused(socket);
    answer = refused.line();
  }
  for (int fd : taken) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_TRUE(answer) << "no answer";
  EXPECT_EQ(json::Value::parse(*answer),
            error_frame("connection refused: the running instance has no file descriptor left"));
  auto client = Client::connect(socket);
  ASSERT_THAT(client, IsOk());
  EXPECT_EQ(*client->invoke("is_tracking_active", {}), "false");
}

std::string bulk_payload(int i) { return json::quote(std::to_string(i) + std::string(64 * 1024, 'x')); }

TEST_F(BridgeTest, EmittingNeverWaitsForFollowersThatDoNotRead) {
  auto server = Server::start(socket, d, {});
  ASSERT_THAT(server, IsOk());
  std::vector<std::unique_ptr<StalledFollower>> followers;
  for (int i = 0; i < 5; ++i) followers.push_back(std::make_unique<StalledFollower>(socket));

  // Far more than a socket buffer takes, while nobody reads: every event is kept for every follower.
  constexpr int kEvents = 100;
  for (int i = 0; i < kEvents; ++i) emit("bulk", bulk_payload(i));
  for (auto& f : followers) {
    auto got = f->read(kEvents);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kEvents));
    for (int i = 0; i < kEvents; ++i) EXPECT_EQ(got[i], bulk_payload(i));
  }
}

TEST_F(BridgeTest, DropsAFollowerWhoseQueueOverflows) {
  ServerLimits limits;
  limits.follower_queue_bytes = 1u << 20;
  auto server = Server::start(socket, d, {}, ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());
  StalledFollower stalled(socket);
  for (int i = 0; i < 100; ++i) emit("bulk", bulk_payload(i));
  auto got = stalled.read(100);
  EXPECT_LT(got.size(), 100u) << "dropped once more than 1 MiB waited";
  EXPECT_FALSE(stalled.raw.line()) << "its connection ended";

  StalledFollower fresh(socket);
  emit("bulk", bulk_payload(7));
  EXPECT_EQ(fresh.read(1), std::vector<std::string>{bulk_payload(7)});
}

// A server that answers every frame with the next of `answers`, as a broken
// or hostile instance might.
class FakeInstance {
 public:
  FakeInstance(const fs::path& socket, std::vector<std::string> answers) : answers_(std::move(answers)) {
    fd_ = test::listen_at(socket);
    thread_ = std::thread([this] {
      for (const auto& a : answers_) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        char buf[4096];
        (void)::recv(c, buf, sizeof buf, 0);
        std::string text = a + "\n";
        (void)::send(c, text.data(), text.size(), MSG_NOSIGNAL);
        ::shutdown(c, SHUT_WR);
        while (::recv(c, buf, sizeof buf, 0) > 0) {
        }
        ::close(c);
      }
    });
  }
  ~FakeInstance() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }

 private:
  std::vector<std::string> answers_;
  int fd_ = -1;
  std::thread thread_;
};

TEST_F(BridgeTest, ClientReadsOfBrokenAnswersAreErrors) {
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  struct Case {
    std::string answer, error;
  };
  const std::vector<Case> invokes{
      {R"({"ok":"yes","value":"1"})", "request refused"},
      {R"({"ok":false,"error":5})", "request refused"},
      {R"({"ok":true})", "malformed answer from the running instance"},
      {R"([1])", "malformed answer from the running instance: malformed frame: invalid type: sequence, expected a map"},
      {deep, "malformed answer from the running instance: malformed frame: recursion limit exceeded at line 1 column 128"},
      // An answer's head that does not tell its size right.
      {R"({"ok":true,"size":2,"value":"ab"})",
       "malformed answer from the running instance: its answer does not end where its head says"},
      {R"({"ok":true,"size":100,"value":"ab"})",
       "the running instance closed the connection after 6 of the answer's 100 bytes"},
      // One that no memory holds: said so, nothing faulted in.
      {R"({"ok":true,"size":100000000000000000,"value":"ab"})",
       "no memory for the answer of the running instance (100000000000000000 bytes)"},
  };
  std::vector<std::string> answers;
  for (const auto& c : invokes) answers.push_back(c.answer);
  answers.push_back(R"({"ok":true,"window":"main"})");
  FakeInstance fake(socket, answers);
  for (const auto& c : invokes) {
    auto client = Client::connect(socket);
    ASSERT_THAT(client, IsOk());
    auto r = client->invoke("x", {});
    ASSERT_FALSE(r) << c.answer.substr(0, 40);
    EXPECT_EQ(r.error().text(), c.error) << c.answer.substr(0, 40);
  }
  auto client = Client::connect(socket);
  ASSERT_THAT(client, halvo::test::IsOk());
  EXPECT_EQ(client->window("main").error().text(), "malformed answer from the running instance");
}

// Records with escapes and non-ASCII text in every one, to about `size` bytes.
std::string records(std::size_t size) {
  std::string text = "[";
  for (int i = 0; text.size() < size; ++i)
    text += fmt::format(R"({}{{"path":"C:\\src\\f{}.ts","note":"é € 😀\n\t\u0001\"x\""}})", i ? "," : "", i);
  return text + "]";
}

// The answer table: what `halvo invoke` prints through the bridge, and what a
// window reads from the frame as a JSON line, is the answer its handler made,
// byte for byte, as an in-process call gives it.
TEST_F(BridgeTest, AnswersCrossTheBridgeAsTheirHandlersMadeThem) {
  std::string controls;
  for (char c = 1; c < 0x20; ++c) controls += c;
  const std::string escapes = R"({"text":)" + json::quote("\" \\ / \b\f\n\r\t" + controls + "\x7f") +
                              R"(,"unicode":"é ß € 😀 中文 )" "\u2028" R"( \u00e9 \ud83d\ude00 \/","é":["\u0000"]})";
  struct Case {
    std::string name, answer;
  };
  const std::vector<Case> cases{
      {"empty object", "{}"},
      {"nested", R"({"a":{"b":[{"c":[[],{}]},null,true,-1.5e300,"x"]},"d":[[[[1]]]]})"},
      {"every escape and non-ASCII text", escapes},
      {"64 KiB", records(64 << 10)},
      {"16 MiB", records(16 << 20)},
  };
  const std::string* current = nullptr;
  room.sync("get_project_root", {}, [&](Call&) -> Result<std::string> { return *current; });
  auto server = Server::start(socket, d, {});
  ASSERT_THAT(server, IsOk());
  auto client = Client::connect(socket);
  ASSERT_THAT(client, IsOk());
  Raw window(socket);
  for (const auto& c : cases) {
    ASSERT_FALSE(answer_fault(c.answer)) << c.name << ": " << *answer_fault(c.answer);
    current = &c.answer;
    auto in_process = d.invoke("get_project_root");
    ASSERT_THAT(in_process, halvo::test::IsOk()) << c.name;
    auto through = client->invoke("get_project_root", {});
    ASSERT_THAT(through, IsOk()) << c.name;
    EXPECT_TRUE(*through == *in_process) << c.name << ": " << through->substr(0, 80);
    std::string taken;
    ASSERT_TRUE(client->invoke_text_to("get_project_root", "{\n}", [&](std::string_view a) { taken = a; }));
    EXPECT_TRUE(taken == c.answer) << c.name;
    // A reader of JSON lines gets the answer in its frame as it is, and finds it as the frame's value.
    ASSERT_TRUE(window.send("{\"op\":\"invoke\",\"command\":\"get_project_root\"}\n"));
    auto line = window.line();
    ASSERT_TRUE(line) << c.name;
    EXPECT_TRUE(*line == answer_head(c.answer.size()) + c.answer + "}") << c.name << ": " << line->substr(0, 80);
    if (c.answer.size() < (1u << 20)) {
      auto frame = json::parse(*line);
      ASSERT_THAT(frame, IsOk()) << c.name;
      EXPECT_EQ((*frame)["value"], *json::parse(c.answer)) << c.name;
    }
  }
}

TEST_F(BridgeTest, ACheckedServerAnswersAnErrorForAnAnswerThatIsNotOneJsonValueOnOneLine) {
  std::string current;
  room.sync("get_project_root", {}, [&](Call&) -> Result<std::string> { return current; });
  ServerLimits limits;
  limits.check_answers = true;
  auto server = Server::start(socket, d, {}, ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());
  auto client = Client::connect(socket);
  ASSERT_THAT(client, IsOk());
  for (std::string bad : {"", "{} {}", "{\"a\":\n1}", "got x", "[1,"}) {
    current = bad;
    auto r = client->invoke("get_project_root", {});
    ASSERT_FALSE(r) << bad;
    EXPECT_THAT(r, HasError(::testing::StartsWith("the answer of command get_project_root is not one line of JSON: ")));
  }
  current = R"({"a":[1,"\n"]})";
  EXPECT_EQ(client->invoke("get_project_root", {}).value_or("failed"), current);
}

TEST_F(BridgeTest, ClientReadsAnswersOfAnyFormThroughTheJsonLayer) {
  struct Case {
    std::string frame, answer;
  };
  const std::vector<Case> cases{
      {R"({"ok":true,"value":"\uD83D\uDE00 \u00e9"})", "\"😀 é\""},
      {R"({ "ok" : true , "value" : {"a" : [1, 2]} })", R"({"a":[1,2]})"},
      {R"({"value":1,"ok":true})", "1"},
      {R"({"ok":true,"value":"a","extra":[1]})", "\"a\""},
      {R"({"ok":true,"value":null})", "null"},
      {"{\"ok\":true,\"value\":\"one\"}\n{\"ok\":true,\"value\":\"two\"}", "\"one\""},
  };
  std::vector<std::string> answers;
  for (const auto& c : cases) answers.push_back(c.frame);
  answers.push_back(R"({"ok":true,"value":"\uD800"})");
  FakeInstance fake(socket, answers);
  for (const auto& c : cases) {
    auto client = Client::connect(socket);
    ASSERT_THAT(client, IsOk());
    auto r = client->invoke("x", {});
    ASSERT_THAT(r, IsOk()) << c.frame;
    EXPECT_EQ(*r, c.answer) << c.frame;
  }
  auto client = Client::connect(socket);
  ASSERT_THAT(client, halvo::test::IsOk());
  auto r = client->invoke("x", {});
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(::testing::StartsWith("malformed answer from the running instance: malformed frame: ")));
}

TEST_F(BridgeTest, ClientTakesAnAnswerThatCameWithTheLastOneAsItIs) {
  // Two answers in one piece: the second waits in the client until it is asked for.
  FakeInstance fake(socket, {"{\"ok\":true,\"size\":5,\"value\":\"one\"}\n{\"ok\":true,\"size\":13,\"value\":{\"b\":1,\"a\":2}}"});
  auto client = Client::connect(socket);
  ASSERT_THAT(client, IsOk());
  EXPECT_EQ(client->invoke("x", {}).value_or("failed"), "\"one\"");
  EXPECT_EQ(client->invoke("x", {}).value_or("failed"), R"({"b":1,"a":2})") << "in its own order, not parsed";
}

// The client calls on a new connection when the instance has closed its idle
// one, and only then: a connection that ends once a request has gone out is
// an error, never a second sending of the request.
TEST_F(BridgeTest, ClientCallsOnANewConnectionOnlyWhenNothingOfItsRequestHadGoneOut) {
  {
    ServerLimits limits;
    limits.max_waiting = 2;
    auto server = Server::start(socket, d, {}, ::geteuid(), limits);
    ASSERT_THAT(server, IsOk());
    auto client = Client::connect(socket);
    ASSERT_THAT(client, halvo::test::IsOk());
    EXPECT_EQ(client->invoke("get_logs", Payload::json({{"request", "1"}})).value_or("failed"), "\"got 1\"");
    // Two more idle connections: the client's, idle longest, is closed (the
    // second's answer shows that it was let in, after the client's was closed).
    Raw first(socket), second(socket);
    EXPECT_EQ(second.ask(R"({"op":"window"})").value("ok", false), true);
    auto r = client->invoke("get_logs", Payload::json({{"request", "2"}}));
    EXPECT_EQ(r ? *r : r.error().text(), "\"got 2\"");
  }
  // An instance that reads the second request and ends the connection without an answer.
  int listener = test::listen_at(socket);
  ASSERT_GE(listener, 0);
  std::atomic<int> accepted{0}, requests{0};
  std::jthread fake([&] {
    int c = ::accept(listener, nullptr, nullptr);
    if (c < 0) return;
    ++accepted;
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) {
      got.append(buf, static_cast<std::size_t>(n));
      if (got.back() != '\n') continue;
      if (++requests == 2) break;  // the second is read and left unanswered
      const std::string answer = R"({"ok":true,"size":3,"value":"a"})" "\n";
      (void)::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    ::close(c);
  });
  auto client = Client::connect(socket);
  ASSERT_THAT(client, halvo::test::IsOk());
  EXPECT_EQ(client->invoke("x", {}).value_or("failed"), "\"a\"");
  auto r = client->invoke("x", {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "the running instance closed the connection");
  fake.join();
  // Another connection would be waiting to be accepted by now: the request was sent once.
  pollfd pending{listener, POLLIN, 0};
  EXPECT_EQ(::poll(&pending, 1, 0), 0) << "a second connection";
  ::close(listener);
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(accepted, 1);
}

TEST_F(BridgeTest, ClientFollowingEventsOfTheWrongShapeGetsAnError) {
  FakeInstance fake(socket, {"{\"ok\":true}\n{\"event\":1,\"payload\":\"x\"}"});
  auto client = Client::connect(socket);
  ASSERT_THAT(client, IsOk());
  int seen = 0;
  auto s = client->follow_events([&](const Event&) { return ++seen < 10; });
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text(), "malformed event from the running instance");
  EXPECT_EQ(seen, 0);
}

TEST_F(BridgeTest, FollowersHoldNoPlaceInWorkAndAreBoundedApart) {
  // Far more followers than places in work (a call leaves its place a moment
  // after its answer is out, so the calls that follow one another need a few).
  ServerLimits limits;
  limits.max_connections = 4;
  limits.max_followers = 40;
  auto server = Server::start(socket, d, {}, ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());
  std::vector<std::unique_ptr<StalledFollower>> followers;
  for (int i = 0; i < 40; ++i) followers.push_back(std::make_unique<StalledFollower>(socket));
  {
    Raw one_more(socket);
    EXPECT_EQ(one_more.ask(R"({"op":"events"})"),
              error_frame("too many event followers of the running instance (at most 40)"));
    EXPECT_FALSE(one_more.line()) << "then closed";
  }
  for (int i = 0; i < 100; ++i) {
    auto client = Client::connect(socket);
    ASSERT_THAT(client, IsOk());
    auto r = client->invoke("get_logs", Payload::json({{"request", std::to_string(i)}}));
    ASSERT_THAT(r, IsOk()) << i;
  }
  EXPECT_LE(threads_named("bridge-work"), limits.max_connections);
  emit("bulk", bulk_payload(1));
  for (auto& f : followers) EXPECT_EQ(f->read(1), std::vector<std::string>{bulk_payload(1)});
  // A follower that ends frees its place for a new one.
  followers.pop_back();
  bool taken = false;
  for (auto until = std::chrono::steady_clock::now() + 120s; !taken && std::chrono::steady_clock::now() < until;) {
    Raw next(socket);
    taken = next.ask(R"({"op":"events"})") == json::Value{{"ok", true}};
    if (!taken) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(taken);
}

// A peer that sent its request and waits until its reply is in its socket,
// without reading it.
struct NonReader {
  Raw raw;
  NonReader(const fs::path& socket, std::string_view request) : raw(socket) {
    EXPECT_TRUE(raw.send(std::string(request) + "\n"));
    pollfd p{raw.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 120'000), 1) << "no reply began";
  }
};

TEST_F(BridgeTest, PeersThatDoNotReadTheirAnswersHoldNoWorkerAndTheirAnswersAreBounded) {
  const std::string long_answer = json::quote(std::string(2u << 20, 'x'));
  room.sync("get_project_root", {}, [&](Call&) -> Result<std::string> { return long_answer; });
  ServerLimits limits;
  limits.max_connections = 4;
  limits.max_unsent_bytes = 5u << 20;
  auto server = Server::start(socket, d, {}, ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());
  std::vector<std::unique_ptr<NonReader>> stalled;
  for (int i = 0; i < 8; ++i)
    stalled.push_back(std::make_unique<NonReader>(socket, R"({"op":"invoke","command":"get_project_root"})"));
  EXPECT_GE(memory::calls_in_flight(), 1) << "a call is in flight until its reply has left";

  for (int i = 0; i < 100; ++i) {
    auto client = Client::connect(socket);
    ASSERT_THAT(client, IsOk());
    auto r = client->invoke("get_logs", Payload::json({{"request", std::to_string(i)}}));
    ASSERT_THAT(r, IsOk()) << i;
  }
  EXPECT_LE(threads_named("bridge-work"), limits.max_connections);
  // Beyond the bytes replies may hold, the peer that waited longest was
  // closed, in the middle of its frame; the latest takes its answer whole.
  EXPECT_FALSE(stalled.front()->raw.line()) << "the oldest is closed";
  auto last = stalled.back()->raw.line();
  ASSERT_TRUE(last);
  EXPECT_EQ(json::Value::parse(*last)["value"], std::string(2u << 20, 'x'));
  stalled.clear();
  for (auto until = std::chrono::steady_clock::now() + 120s;
       memory::calls_in_flight() > 0 && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(memory::calls_in_flight(), 0) << "the calls end with their connections";
}

TEST_F(BridgeTest, APeerThatTakesNothingOfItsAnswerForTheTimeOutIsClosed) {
  const std::string long_answer = json::quote(std::string(2u << 20, 'x'));
  room.sync("get_project_root", {}, [&](Call&) -> Result<std::string> { return long_answer; });
  ServerLimits limits;
  limits.idle_timeout = 2s;
  auto server = Server::start(socket, d, {}, ::geteuid(), limits);
  ASSERT_THAT(server, IsOk());
  NonReader stalled(socket, R"({"op":"invoke","command":"get_project_root"})");
  // Its end comes while it reads nothing (the hang bound is generous).
  pollfd hangup{stalled.raw.fd(), POLLRDHUP, 0};
  ASSERT_EQ(::poll(&hangup, 1, 120'000), 1) << "never closed";
  EXPECT_FALSE(stalled.raw.line()) << "closed before its answer was whole";
  // One that reads goes on as long as it takes parts of its answer, far
  // longer in all than the time-out: it takes no more than its share of
  // the answer for the time gone, so that the whole takes one and a half
  // time-outs, in small parts, with pauses far shorter than the time-out.
  const auto stretch = limits.idle_timeout * 3 / 2;
  Raw slow(socket);
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_TRUE(slow.send("{\"op\":\"invoke\",\"command\":\"get_project_root\"}\n"));
  std::string got;
  std::vector<char> chunk(64 * 1024);
  while (got.find('\n') == std::string::npos) {
    std::this_thread::sleep_for(20ms);
    const auto gone = std::chrono::steady_clock::now() - begun;
    const double share = std::chrono::duration<double>(gone) / std::chrono::duration<double>(stretch);
    const auto allowed = static_cast<std::size_t>(share * static_cast<double>(long_answer.size()));
    if (allowed <= got.size()) continue;
    pollfd readable{slow.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 120'000), 1) << got.size();
    ssize_t n = ::recv(slow.fd(), chunk.data(), std::min(chunk.size(), allowed - got.size()), 0);
    ASSERT_GT(n, 0) << "closed after " << got.size() << " bytes";
    got.append(chunk.data(), static_cast<std::size_t>(n));
  }
  EXPECT_GE(std::chrono::steady_clock::now() - begun, stretch);
  EXPECT_EQ(json::Value::parse(got.substr(0, got.find('\n')))["value"], std::string(2u << 20, 'x'));
}

// Bad input of any length is named in an error by its start only.
TEST_F(BridgeTest, ErrorsQuoteLongBadInputByItsStartOnly) {
  auto server = Server::start(socket, d, {});
  ASSERT_THAT(server, IsOk());
  const std::string junk(1u << 20, 'a'), start = std::string(200, 'a') + "\u2026";
  struct Case {
    std::string frame, error;
  };
  const std::vector<Case> cases{
      {'"' + junk + '"', "malformed frame: invalid type: string \"" + start + "\", expected a map"},
      {R"({"op":")" + junk + "\"}", "unknown request: " + start},
      {R"({"op":"invoke","command":")" + junk + "\"}", "command " + start + " not found"},
      {R"({"op":"window","label":")" + junk + "\"}", "no window " + start},
      {R"({"op":"exit","code":")" + junk + "\"}",
       "malformed request: `code`: invalid type: string \"" + start + "\", expected an exit code"},
  };
  Raw raw(socket);
  for (const auto& c : cases) EXPECT_EQ(raw.ask(c.frame), error_frame(c.error)) << c.frame.substr(0, 40);
  // A frame of 60 MiB.
  const std::string huge = '"' + std::string(60u << 20, 'b') + '"';
  ASSERT_TRUE(raw.send(huge + "\n"));
  auto reply = raw.line();
  ASSERT_TRUE(reply);
  EXPECT_LT(reply->size(), 300u) << reply->substr(0, 300);
}

TEST_F(BridgeTest, SocketFolderMustBeAPrivateFolderOfOurOwn) {
  // A link in its place, to a folder of ours: refused, and the folder is left as it was.
  fs::path target = dir / "target";
  fs::create_directories(target);
  fs::permissions(target, fs::perms(0755));
  fs::create_directories(socket.parent_path().parent_path());
  fs::create_directory_symlink(target, socket.parent_path());
  auto linked = Server::start(socket, d, {});
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().text(), "refusing the socket folder " + socket.parent_path().string() + ": it is a symbolic link");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));
  EXPECT_FALSE(fs::exists(target / "halvo.sock"));
  fs::remove(socket.parent_path());

  // A folder open to others: the server refuses it, and so does a client.
  auto server = Server::start(socket, d, {});
  ASSERT_THAT(server, IsOk());
  fs::permissions(socket.parent_path(), fs::perms(0755));
  auto client = Client::connect(socket);
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().text(), "refusing the socket folder " + socket.parent_path().string() + ": its mode is 0755, not 0700");
  auto found = Client::find(socket);
  ASSERT_FALSE(found) << "an unsafe folder is an error, not 'nobody listens'";
  server->reset();
  EXPECT_NE(Server::start(socket, d, {}).error().text().find("its mode is 0755, not 0700"), std::string::npos);
  fs::permissions(socket.parent_path(), fs::perms(0700));

  // A folder of another user (needs root to make one).
  if (::geteuid() == 0) {
    auto mine = Server::start(socket, d, {});
    ASSERT_THAT(mine, halvo::test::IsOk());
    ASSERT_EQ(::chown(socket.parent_path().c_str(), 12345, 12345), 0);
    auto c = Client::connect(socket);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().text(), "refusing the socket folder " + socket.parent_path().string() +
                             ": it belongs to uid 12345, not to uid 0");
    mine->reset();
    EXPECT_FALSE(Server::start(socket, d, {}));
    ASSERT_EQ(::chown(socket.parent_path().c_str(), 0, 0), 0);
  }

  // Nothing there at all: nobody listens.
  fs::remove_all(socket.parent_path());
  auto none = Client::find(socket);
  ASSERT_THAT(none, IsOk());
  EXPECT_FALSE(*none);
}

TEST_F(BridgeTest, ClientRefusesAServerOfAnotherUidBeforeSendingAnything) {
  std::atomic<int> calls{0};
  room.async("set_database_url", {app_handle("app"), arg("url")}, [&](Call&) -> Result<std::string> {
    ++calls;
    return answer("stored");
  });
  auto server = Server::start(socket, d, {});
  ASSERT_TRUE(server);
  auto client = Client::connect(socket, ::geteuid() + 1);
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().text(), fmt::format("refusing the instance on {}: it runs as uid {}, not as uid {}",
                                        socket.string(), ::geteuid(), ::geteuid() + 1));
  EXPECT_EQ(calls, 0);
}

}  // namespace
