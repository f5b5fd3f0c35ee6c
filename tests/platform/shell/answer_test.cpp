#include <gtest/gtest.h>

#include <cmath>

#include "platform/shell/answer.h"

namespace halvo::shell {
namespace {

// Answers built in code keep their key order but use the system's number and
// text forms, whatever value type the handler used.
TEST(Answer, OrderedValuesUseTheSystemsNumberForms) {
  json::OrderedValue v{{"b", 1e16}, {"a", 5.0}, {"n", std::nan("")}, {"s", "x/y"}};
  EXPECT_EQ(answer(v), R"({"b":1e16,"a":5.0,"n":null,"s":"x/y"})");
  EXPECT_EQ(answer(json::Value{{"b", 1e-7}, {"a", 3}}), R"({"a":3,"b":1e-7})");
  EXPECT_EQ(answer(std::string("text")), R"("text")");
  EXPECT_EQ(answer(), "null");
}

}  // namespace
}  // namespace halvo::shell
