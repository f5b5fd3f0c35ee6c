#include "shared/token_manager/token_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell/events.h"
#include "support/sync/mutex.h"
#include "shared/token_manager/event_channel.h"
#include "shared/token_manager/token_fixture.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::token_manager;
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

// A closed channel ends every receiver, a waiting one too, after what it
// still holds, although senders remain; a send after it is dropped.
TEST(EventChannel, CloseEndsReceiversAfterWhatIsLeft) {
  auto [tx, rx] = EventChannel<int>::open(4);
  tx.send(1);
  tx.send(2);
  auto waiting = tx.subscribe();  // nothing for it: it waits until the close
  std::thread receiver([&] { EXPECT_EQ(waiting.recv().error(), RecvError::Closed); });
  auto other = tx;
  other.close();
  receiver.join();
  EXPECT_FALSE(tx.send(3).has_value());
  EXPECT_EQ(*rx.recv(), 1);
  EXPECT_EQ(*rx.try_recv().value(), 2);
  EXPECT_EQ(rx.try_recv().value().error(), RecvError::Closed);
  EXPECT_EQ(rx.recv().error(), RecvError::Closed);
  EXPECT_EQ(tx.subscribe().recv().error(), RecvError::Closed);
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
  auto m = get_token_manager(test::outside());
  ASSERT_THAT(m, IsOk());
  // More events than the channel keeps before anyone listens: the listener ends at once.
  for (int i = 0; i < 101; ++i) m->send_event(RefreshStarted{});
  int calls = 0;
  m->listen_token_events([&](TokenEvent) { ++calls; });
  EXPECT_EQ(calls, 0);

  // A listener on a fresh manager forwards each event as "token-event".
  auto other = get_token_manager(test::outside());
  ASSERT_THAT(other, halvo::test::IsOk());
  struct Forwarded {
    sync::Mutex mutex;
    std::vector<std::string> payloads HALVO_GUARDED_BY(mutex);
  } forwarded;
  auto sub = shell::subscribe([&](const shell::Event& e) {
    if (e.name != "token-event") return;
    sync::Lock lock(forwarded.mutex);
    forwarded.payloads.push_back(e.payload);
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
  sync::Lock lock(forwarded.mutex);
  ASSERT_EQ(forwarded.payloads.size(), 2u);
  EXPECT_EQ(forwarded.payloads[0], R"({"event":"RefreshStarted","provider":"withings","timestamp":1700000000})");
}

}  // namespace

namespace {

// Set when a thread that forwarded an event has ended: each such thread makes
// its marker at its first event, and the marker goes with the thread.
std::atomic<int> forwarding_threads_ended{0};
struct ThreadEndMarker {
  ~ThreadEndMarker() { ++forwarding_threads_ended; }
};

// The payloads of "token-event" for one provider, seen on the forwarding
// thread. The listener owns what it touches: an emit on another thread may
// still call it after unsubscribe.
class ForwardedEvents {
 public:
  explicit ForwardedEvents(std::string provider) {
    sub_ = shell::subscribe([state = state_, wanted = "\"provider\":\"" + provider + "\""](const shell::Event& e) {
      if (e.name != "token-event" || e.payload.find(wanted) == std::string::npos) return;
      thread_local ThreadEndMarker marker;
      sync::Lock lock(state->mutex);
      ++state->seen;
      state->arrived.notify_all();
    });
  }
  ~ForwardedEvents() { shell::unsubscribe(sub_); }
  // Waits until `n` have arrived (a generous limit only bounds a hang).
  std::size_t wait_for(std::size_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    sync::Lock lock(state_->mutex);
    while (state_->seen < n)
      if (state_->arrived.wait_until(lock, until) == std::cv_status::timeout) break;
    return state_->seen;
  }

 private:
  struct State {
    sync::Mutex mutex;
    sync::CondVar arrived;
    std::size_t seen HALVO_GUARDED_BY(mutex) = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::uint64_t sub_ = 0;
};

}  // namespace

// The close-down ends a forwarding that waits on its channel and joins its
// thread; a start after it begins a new forwarding, ended the same way.
TEST_F(TokenListen, CloseDownEndsEveryForwardingAndJoinsItsThread) {
  ForwardedEvents events("closing-down");
  for (int round = 1; round <= 2; ++round) {
    auto m = get_token_manager(test::outside());
    ASSERT_THAT(m, IsOk());
    ASSERT_TRUE(start_forwarding("closing-down", std::move(*m)));
    ASSERT_TRUE(publish_token_event("closing-down", RefreshStarted{}));
    ASSERT_EQ(events.wait_for(static_cast<std::size_t>(round)), static_cast<std::size_t>(round));
    const int ended_before = forwarding_threads_ended.load();
    end_token_forwardings();
    EXPECT_EQ(forwarding_threads_ended.load(), ended_before + 1) << "round " << round;
    EXPECT_EQ(running_forwardings(), 0u);
    EXPECT_FALSE(publish_token_event("closing-down", RefreshStarted{}));
  }
}
