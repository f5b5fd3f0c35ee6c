#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/shell/answer.h"
#include "platform/shell/bridge.h"
#include "platform/shell/events.h"
#include "support/temp.h"

using namespace halvo;
using namespace halvo::shell;
using namespace halvo::shell::bridge;
namespace fs = std::filesystem;

namespace {

class BridgeTest : public ::testing::Test {
 protected:
  test::TempDir dir{"halvo-bridge"};
  fs::path socket = dir / "run/sub/halvo.sock";
  App app;
  Dispatcher d{app};

  void SetUp() override {
    d.bind("get_logs", [](Call& c) -> Result<std::string> {
      auto r = c.arg<std::string>("request");
      if (!r) return fail(r.error());
      return answer("got " + *r);
    });
    d.bind("list_midi_ports", [](Call& c) -> Result<std::string> {
      if (!c.payload().is_bytes()) return answer("json");
      std::vector<int> bytes;
      for (unsigned char b : c.payload().raw()) bytes.push_back(b);
      return answer(bytes);
    });
  }
};

TEST_F(BridgeTest, InvokesOverTheSocketInAPrivateFolder) {
  auto server = Server::start(socket, d, {});
  ASSERT_TRUE(server) << server.error();
  struct stat st{};
  ASSERT_EQ(::stat(socket.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto client = Client::connect(socket);
  ASSERT_TRUE(client) << client.error();
  EXPECT_EQ(*client->invoke("get_logs", Payload::json({{"request", "x"}})), "\"got x\"");
  EXPECT_EQ(client->invoke("get_logs", Payload::json(nlohmann::json::object())).error(),
            "invalid args `request` for command `get_logs`: command get_logs missing required key request");
  EXPECT_EQ(client->invoke("nope", {}).error(), "command nope not found");
  EXPECT_EQ(*client->invoke("is_tracking_active", {}), "false");
  EXPECT_EQ(*client->invoke("list_midi_ports", Payload::bytes(std::string("\0\xff", 2))), "[0,255]")
      << "bytes arrive unchanged";

  // A second server on the same socket is refused while the first listens.
  EXPECT_FALSE(Server::start(socket, d, {}));
}

TEST_F(BridgeTest, RefusesAPeerOfAnotherUid) {
  auto server = Server::start(socket, d, {}, ::geteuid() + 1);
  ASSERT_TRUE(server) << server.error();
  auto client = Client::connect(socket);
  ASSERT_TRUE(client);
  auto r = client->invoke("is_tracking_active", {});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("connection refused: peer uid"), std::string::npos) << r.error();
}

TEST_F(BridgeTest, ReplacesAStaleSocketFile) {
  { auto first = Server::start(socket, d, {}); ASSERT_TRUE(first); }
  fs::create_directories(socket.parent_path());
  { std::ofstream(socket) << "stale"; }
  auto second = Server::start(socket, d, {});
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(Client::connect(socket));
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
  ASSERT_TRUE(follower);
  std::promise<Event> seen;
  std::thread follow([&] {
    (void)follower->follow_events([&](const Event& e) {
      if (e.name != "test-event") return true;
      seen.set_value(e);
      return false;
    });
  });

  auto c = Client::connect(socket);
  ASSERT_TRUE(c);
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
  ASSERT_TRUE(w);
  EXPECT_EQ((*w)["title"], "Halvo | Your Data - Simplified");
}

}  // namespace
