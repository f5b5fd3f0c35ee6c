#include <gtest/gtest.h>

#include "platform/shell/app.h"
#include "platform/shell/call.h"
#include "platform/shell/payload.h"
#include "platform/shell/room.h"

using namespace halvo::shell;
using Json = halvo::json::Value;

namespace {

// What is tied to a payload goes with it, wherever it was moved; a copy
// shares it.
TEST(Payload, LetsWhatIsTiedToItGoWithIt) {
  App app;
  auto holder = std::make_shared<int>(0);
  std::weak_ptr<int> tied = holder;
  auto payload = Payload::json(Json(std::vector<int>(1000, 0)));
  payload.tie(std::move(holder));
  std::optional<Payload> copy(payload);
  const CommandEntry get_logs{"get_logs", kAppShell, Mode::Async, {{"request", ParamKind::Json}}, nullptr};
  Call call(get_logs, std::move(payload), app, app.main_window());
  Payload left = std::move(call).take_payload();
  EXPECT_EQ(left.value().size(), 1000u);
  copy.reset();
  EXPECT_FALSE(tied.expired()) << "the call's payload holds it";
  left = Payload();
  EXPECT_TRUE(tied.expired());
}

TEST(Payload, IsLightWhenItHoldsAFewShortValues) {
  struct Case {
    std::string name;
    Payload payload;
    bool light;
  };
  const std::vector<Case> cases{
      {"empty", Payload(), true},
      {"a record", Payload::json({{"version", "1.2.3"}, {"tags", {"a", "b"}}, {"limit", 5}}), true},
      {"64 values: 62 zeros in an array in an object", Payload::json({{"tasks", std::vector<int>(62, 0)}}), true},
      {"65 values", Payload::json({{"tasks", std::vector<int>(63, 0)}}), false},
      {"a text of 64 KiB", Payload::json({{"note", std::string(64 << 10, 'x')}}), true},
      {"a text of 64 KiB and one byte", Payload::json({{"note", std::string((64 << 10) + 1, 'x')}}), false},
      {"bytes of 64 KiB", Payload::bytes(std::string(64 << 10, 'x')), true},
      {"bytes of 1 MiB", Payload::bytes(std::string(1 << 20, 'x')), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.payload.light(), c.light) << c.name;
}

}  // namespace
