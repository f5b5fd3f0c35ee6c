// Records described by HALVO_JSON_RECORD_OF and its extern and camelCase forms: the names said
// once are the keys, a field of its own keeps its key and options, the fields are written in
// the order given, and the record is named as its type.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"
#include "testkit/result_matchers.h"

namespace halvo::json::field_macro_test {
namespace {

struct Tokens {
  std::string access_token;
  std::string provider_name;
  std::optional<std::int64_t> expires_in;
  std::vector<std::string> scopes;
};

// Declared in another order than written: the description's order is the one that counts.
struct Ordered {
  int b = 0;
  int a = 0;
  int c = 0;
};

struct Settings {
  std::string api_key;
  std::uint32_t max_tokens = 0;
  std::optional<std::string> base_url;
};

// One name past a full list: the first HALVO_FIELDS takes 32, the second the 33rd.
struct Wide {
  int f1 = 1, f2 = 2, f3 = 3, f4 = 4, f5 = 5, f6 = 6, f7 = 7, f8 = 8, f9 = 9, f10 = 10, f11 = 11, f12 = 12,
      f13 = 13, f14 = 14, f15 = 15, f16 = 16, f17 = 17, f18 = 18, f19 = 19, f20 = 20, f21 = 21, f22 = 22, f23 = 23,
      f24 = 24, f25 = 25, f26 = 26, f27 = 27, f28 = 28, f29 = 29, f30 = 30, f31 = 31, f32 = 32, f33 = 33;
};

}  // namespace
}  // namespace halvo::json::field_macro_test

HALVO_JSON_EXTERN_RECORD_OF(halvo::json::field_macro_test, Tokens, HALVO_FIELDS(access_token),
                            field("provider_name", &C::provider_name).alias("provider"),
                            HALVO_FIELDS(expires_in), field("scopes", &C::scopes).or_default());
HALVO_JSON_RECORD_INSTANCE(halvo::json::field_macro_test::Tokens);

HALVO_JSON_RECORD_OF(halvo::json::field_macro_test, Ordered, HALVO_FIELDS(c, a, b));

HALVO_JSON_CAMEL_RECORD_OF(halvo::json::field_macro_test, Settings, HALVO_FIELDS(api_key, max_tokens),
                           field("base_url", &C::base_url).skip_if_none());

HALVO_JSON_RECORD_OF(halvo::json::field_macro_test, Wide,
                     HALVO_FIELDS(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18,
                                  f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32),
                     HALVO_FIELDS(f33));

namespace halvo::json::field_macro_test {
namespace {

TEST(JsonRecordMacro, ListedAndOwnFieldsReadAndWriteUnderTheirKeys) {
  for (const char* text : {R"({"access_token":"a","provider":"oura","expires_in":60})",
                           R"({"access_token":"a","provider_name":"oura","expires_in":60})"}) {
    SCOPED_TRACE(text);
    auto r = from_text<Tokens>(text);
    ASSERT_THAT(r, IsOk());
    EXPECT_EQ(r->access_token, "a");
    EXPECT_EQ(r->provider_name, "oura");
    EXPECT_EQ(r->expires_in, 60);
    EXPECT_TRUE(r->scopes.empty());
    EXPECT_EQ(to_text(*r), R"({"access_token":"a","provider_name":"oura","expires_in":60,"scopes":[]})");
  }
  EXPECT_THAT(from_text<Tokens>(R"({"provider":"oura"})"), HasError("missing field `access_token` at line 1 column 19"));
  EXPECT_THAT(from_text<Tokens>(R"({"access_token":"a","provider":"x","provider_name":"y"})"),
              HasError("duplicate field `provider_name` at line 1 column 50"));
}

TEST(JsonRecordMacro, CamelCaseRecordSpellsEveryKeyInCamelCase) {
  auto r = from_text<Settings>(R"({"apiKey":"k","maxTokens":7,"baseUrl":"u"})");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->api_key, "k");
  EXPECT_EQ(r->max_tokens, 7u);
  EXPECT_EQ(r->base_url, "u");
  r->base_url.reset();
  EXPECT_EQ(to_text(*r), R"({"apiKey":"k","maxTokens":7})");
  EXPECT_THAT(from_text<Settings>(R"({"api_key":"k","max_tokens":7})"),
              HasError("missing field `apiKey` at line 1 column 30"));
}

TEST(JsonRecordMacro, FieldsAreWrittenInTheOrderGiven) {
  EXPECT_EQ(to_text(Ordered{.b = 2, .a = 1, .c = 3}), R"({"c":3,"a":1,"b":2})");
  auto r = from_value<Ordered>(Value::array({3, 1, 2}));  // the array form fills them in that order too
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->c, 3);
  EXPECT_EQ(r->a, 1);
  EXPECT_EQ(r->b, 2);

  ASSERT_EQ(field_count<Wide>, 33u);
  std::string expected = "{";
  for (int i = 1; i <= 33; ++i) expected += (i > 1 ? ",\"f" : "\"f") + std::to_string(i) + "\":" + std::to_string(i);
  EXPECT_EQ(to_text(Wide{}), expected + "}");
  EXPECT_EQ(field_index<Wide>("f33"), 32u);
}

TEST(JsonRecordMacro, TheRecordIsNamedAsItsType) {
  EXPECT_THAT(from_text<Ordered>("7"), HasError("invalid type: integer `7`, expected struct Ordered at line 1 column 1"));
  EXPECT_THAT(from_value<Tokens>(Value::array({"a"})),
              HasError("invalid length 1, expected struct Tokens with 4 elements"));
}

}  // namespace
}  // namespace halvo::json::field_macro_test
