#include "shared/token_manager/token_events.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell/events.h"
#include "shared/token_manager/event_channel.h"
#include "shared/token_manager/token_fixture.h"

using namespace halvo;
using namespace halvo::oauth;
using halvo::test::kNow;

namespace {

TEST(EventChannel, DeliversInOrderToEveryReceiverThenCloses) {
  auto [tx, first] = EventChannel<int>::open(4);
  tx.send(1);  // before `second` subscribed: not for it
  auto second = tx.subscribe();
  tx.send(2);
  tx.send(3);
  EXPECT_EQ(*first.recv(), 1);
  EXPECT_EQ(*first.recv(), 2);
  EXPECT_EQ(*second.recv(), 2);
  {
    auto tx2 = tx;  // a second sender keeps the channel open
    tx = {};
    EXPECT_EQ(*second.recv(), 3);
    EXPECT_FALSE(second.try_recv().has_value());  // nothing there, and still open
  }
  // Closed: what is left is still received, then Closed.
  EXPECT_EQ(*first.recv(), 3);
  EXPECT_EQ(first.recv().error(), RecvError::Closed);
}

TEST(EventChannel, ReceiverThatFallsBehindIsToldItLagged) {
  auto [tx, rx] = EventChannel<int>::open(3);
  for (int i = 0; i < 5; ++i) tx.send(i);
  auto r = rx.recv();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), RecvError::Lagged);
  EXPECT_EQ(rx.lagged_by(), 2u);
  EXPECT_EQ(*rx.recv(), 2);
}

TEST(EventChannel, SendWithoutReceiversIsDropped) {
  auto [tx, rx] = EventChannel<int>::open(2);
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send(1).has_value());
  auto late = tx.subscribe();
  EXPECT_EQ(tx.send(2), std::optional<std::size_t>(1));
  EXPECT_EQ(*late.recv(), 2);
}

// Whichever handle goes last frees the channel's state, its mutex included; it
// must not unlock that mutex afterwards (ThreadSanitizer reports the unlock of
// freed memory). Both orders, and the last two handles dropped by two threads.
TEST(EventChannel, LastHandleGoneFreesTheStateAfterUnlocking) {
  {
    auto [tx, rx] = EventChannel<int>::open(2);
    { auto gone = std::move(rx); }
    { auto gone = std::move(tx); }  // the sender is last
  }
  {
    auto [tx, rx] = EventChannel<int>::open(2);
    { auto gone = std::move(tx); }
    EXPECT_EQ(rx.recv().error(), RecvError::Closed);
    { auto gone = std::move(rx); }  // the receiver is last
  }
  for (int round = 0; round < 200; ++round) {
    auto [tx, rx] = EventChannel<int>::open(2);
    // Each thread's captured handle is destroyed in that thread.
    std::thread sender([s = std::move(tx)] { s.send(1); });
    std::thread receiver([r = std::move(rx)]() mutable { (void)r.try_recv(); });
    sender.join();
    receiver.join();
  }
}

TEST(EventChannel, WaitingReceiverWakesForASend) {
  auto [tx, rx] = EventChannel<std::string>::open(2);
  std::thread t([&, sender = tx] { sender.send("hi"); });
  EXPECT_EQ(*rx.recv(), "hi");
  t.join();
}

TEST(TokenEventPayload, FormsOfEachEvent) {
  struct Case {
    TokenEvent event;
    std::string json;
  };
  for (const Case& c : std::vector<Case>{
           {RefreshStarted{}, R"({"event":"RefreshStarted","provider":"withings","timestamp":5})"},
           {RefreshFailed{"network down"},
            R"({"event":{"RefreshFailed":"network down"},"provider":"withings","timestamp":5})"},
           {StatusUpdate{Expired{}}, R"({"event":{"StatusUpdate":"Expired"},"provider":"withings","timestamp":5})"},
           {StatusUpdate{OfflineFailed{}},
            R"({"event":{"StatusUpdate":"OfflineFailed"},"provider":"withings","timestamp":5})"},
       })
    EXPECT_EQ(token_event_payload("withings", c.event, 5), c.json);
}

class TokenListen : public test::TokenTest {};

TEST_F(TokenListen, ListenerForwardsInOrderAndStopsWhenItFallsBehind) {
  auto m = get_token_manager();
  ASSERT_TRUE(m) << m.error();
  // More events than the channel keeps before anyone listens: the listener ends at once.
  for (int i = 0; i < 101; ++i) m->send_event(RefreshStarted{});
  int calls = 0;
  m->listen_token_events([&](TokenEvent) { ++calls; });
  EXPECT_EQ(calls, 0);

  // A listener on a fresh manager forwards each event as "token-event".
  auto other = get_token_manager();
  ASSERT_TRUE(other);
  std::mutex mu;
  std::vector<std::string> seen;
  auto sub = shell::subscribe([&](const shell::Event& e) {
    if (e.name != "token-event") return;
    std::lock_guard lock(mu);
    seen.push_back(e.payload);
  });
  auto sender = other->event_sender();
  sender.send(RefreshStarted{});
  sender.send(RefreshFailed{"x"});
  // Overflow the channel so that the listener stops after what it could take.
  std::vector<TokenEvent> got;
  std::thread listener([&] {
    other->listen_token_events([&](TokenEvent e) {
      forward_token_event("withings", e);
      got.push_back(std::move(e));
      if (got.size() == 2)
        for (int i = 0; i < 101; ++i) sender.send(RefreshCompleted{});
    });
  });
  listener.join();
  shell::unsubscribe(sub);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], TokenEvent{RefreshFailed{"x"}});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], R"({"event":"RefreshStarted","provider":"withings","timestamp":1700000000})");
}

}  // namespace
