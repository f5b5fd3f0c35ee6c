#include <gtest/gtest.h>

#include "console_capture.h"
#include "main/deep_links.h"
#include "platform/shell/events.h"
#include "platform/store/store.h"
#include "support/sync/mutex.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

using namespace halvo;
using namespace halvo::app;

namespace {

TEST(DeepLinks, MatchesOnlyTheWithingsCallback) {
  struct Case {
    std::string url;
    std::optional<std::string> code;
  };
  const std::vector<Case> cases{
      {"halvo://oauth/withings/callback?code=abc&state=S", "abc"},
      {"halvo://oauth/withings/callback?code=a%20b&code=second", "a b"},
      {"halvo://oauth/withings/callback?x=1&code=a+b", "a b"},
      {"halvo://oauth/withings/callback?code=", ""},
      {"halvo://oauth/withings/callback?code=c#frag", "c"},
      {"halvo://oauth/withings/callback", std::nullopt},
      {"halvo://oauth/withings/callback?state=S", std::nullopt},
      {"halvo://oauth/withings/callback/?code=c", std::nullopt},
      {"halvo://OAUTH/withings/callback?code=c", std::nullopt},
      {"halvo:///oauth/withings/callback?code=c", std::nullopt},
      {"halvo://other/withings/callback?code=c", std::nullopt},
      {"https://oauth/withings/callback?code=c", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = match_withings_callback(c.url);
    ASSERT_THAT(r, IsOk()) << c.url;
    auto& m = *r;
    ASSERT_EQ(m.has_value(), c.code.has_value()) << c.url;
    if (m) {
      EXPECT_EQ(m->code, *c.code) << c.url;
    }
  }
  EXPECT_EQ((*match_withings_callback("halvo://oauth/withings/callback?code=c&state=a%26b"))->state, "a&b");
  for (std::string bad : {"halvo://bad host/x", "halvo://oauth:12a/x", "no-scheme", "1x://y"})
    EXPECT_FALSE(match_withings_callback(bad)) << bad;
}

class DeliveryTest : public ::testing::Test {
 protected:
  test::ScopedDataDirs dirs;
  test::CapturedConsole captured;
  shell::App app;
  sync::Mutex mutex;
  std::vector<std::string> codes HALVO_GUARDED_BY(mutex);
  std::uint64_t token = 0;

  void SetUp() override {
    token = shell::subscribe([this](const shell::Event& e) {
      if (e.name != "withings-oauth-callback") return;
      sync::Lock lock(mutex);
      codes.push_back(e.payload);
    });
  }
  void TearDown() override { shell::unsubscribe(token); }
  // The codes emitted so far.
  std::vector<std::string> emitted() {
    sync::Lock lock(mutex);
    return codes;
  }

  void keep_state(const json::Value& state) {
    auto store = store::Store::open("halvo_withings_oauth_store.json");
    ASSERT_THAT(store, IsOk());
    (*store)->set("oauth_state", state);
  }
};

TEST_F(DeliveryTest, SecondStartEmitsOnlyForTheKeptStateAndRaisesTheWindow) {
  keep_state("S");
  auto console = captured.console();
  second_instance_handler(app,
                          {"halvo", "halvo://oauth/withings/callback?code=a%20b&state=S",
                           "halvo://oauth/withings/callback?code=wrong&state=T",
                           "halvo://oauth/withings/callback?code=none", "HALVO://oauth/withings/callback?code=c&state=S",
                           "halvo://bad host/withings/callback?code=c&state=S",
                           "halvo://oauth/withings/callback?code=second&state=S"},
                          console);
  EXPECT_EQ(emitted(), (std::vector<std::string>{"\"a b\"", "\"second\""}));
  auto err = captured.err();
  EXPECT_EQ(std::count(err.begin(), err.end(), "❌ Failed to parse URL: halvo://bad host/withings/callback?code=c&state=S"), 1);
  EXPECT_EQ(std::count_if(err.begin(), err.end(), [](auto& l) { return l.starts_with("⚠️ Ignored Withings OAuth callback"); }), 2);
  EXPECT_EQ(app.main_window().actions(), (std::vector<std::string>{"focus", "show", "unminimize"}));
}

TEST_F(DeliveryTest, NothingIsEmittedWithoutAKeptState) {
  auto console = captured.console();
  second_instance_handler(app, {"halvo", "halvo://oauth/withings/callback?code=c&state="}, console);
  keep_state(42);  // not a text: no state is kept
  second_instance_handler(app, {"halvo", "halvo://oauth/withings/callback?code=c&state=42"}, console);
  second_instance_handler(app, {"halvo"}, console);
  EXPECT_TRUE(emitted().empty());
  EXPECT_EQ(app.main_window().actions().size(), 9u);
}

TEST_F(DeliveryTest, TheDeepLinkEventUsesTheSameMatcher) {
  keep_state("S");
  auto console = captured.console();
  handle_deep_link_urls(R"(["halvo://oauth/withings/callback?code=x&state=S","halvo://oauth/withings/callback?code=y"])",
                        console);
  handle_deep_link_urls(R"("halvo://oauth/withings/callback?code=z&state=S")", console);  // not an array
  handle_deep_link_urls("not json", console);
  EXPECT_EQ(emitted(), (std::vector<std::string>{"\"x\""}));
  EXPECT_TRUE(app.main_window().actions().empty());
}

}  // namespace
