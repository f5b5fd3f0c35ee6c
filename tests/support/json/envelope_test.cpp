// The result envelopes: every key always written, in its order.
#include <gtest/gtest.h>

#include "support/json/envelope.h"
#include "testkit/result_matchers.h"

namespace {

using halvo::test::IsOk;

using namespace halvo::json;

TEST(JsonEnvelope, CommandResponseWritesAllKeysInOrder) {
  EXPECT_EQ(to_text(CommandResponse<>::ok()), R"({"success":true,"data":null,"error":null})");
  EXPECT_EQ(to_text(CommandResponse<std::string>::ok("")), R"({"success":true,"data":"","error":null})");
  EXPECT_EQ(to_text(CommandResponse<bool>::ok(false)), R"({"success":true,"data":false,"error":null})");
  EXPECT_EQ(to_text(CommandResponse<std::vector<std::string>>::ok({"a.rs", "b/c.ts"})),
            R"({"success":true,"data":["a.rs","b/c.ts"],"error":null})");
  auto failed = CommandResponse<std::string>::failure("No such file \"x\"\nsecond line");
  std::string text = to_text(failed);
  EXPECT_EQ(text, R"({"success":false,"data":null,"error":"No such file \"x\"\nsecond line"})");
  auto back = from_text<CommandResponse<std::string>>(text);
  ASSERT_THAT(back, IsOk());
  EXPECT_EQ(*back, failed);
}

TEST(JsonEnvelope, MessageResponseWritesAllKeysInOrder) {
  EXPECT_EQ(to_text(MessageResponse::refused("Commit-Nachricht leer!")),
            R"({"success":false,"message":"Commit-Nachricht leer!","data":null})");
  Value data = {{"sha", "abc"}, {"count", 2}};
  EXPECT_EQ(to_text(MessageResponse::ok("Manueller Commit erfolgreich!", data)),
            R"({"success":true,"message":"Manueller Commit erfolgreich!","data":{"count":2,"sha":"abc"}})");
}

}  // namespace
