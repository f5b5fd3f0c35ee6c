// Reading the Yazio service's answers: required and optional members, exact
// keys, dotted keys as single keys, declared order of missing members, the
// array form, and the texts of failures with their places.
#include <gtest/gtest.h>

#include "domains/health/yazio/types/consumed_records.h"
#include "domains/health/yazio/types/goals_records.h"
#include "domains/health/yazio/types/product_records.h"
#include "domains/health/yazio/types/summary_records.h"
#include "domains/health/yazio/types/token_response.h"
#include "domains/health/yazio/fake_yazio.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::yazio;

namespace {

// Text that parses gives the word read, which matches none of the expected beginnings, so an
// unwanted success fails the comparison instead of asking for an error that isn't there.
template <class T>
std::string error_of(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? "read" : r.error().text();
}

const char* kGoalsAll =
    R"({"energy.energy":2000,"nutrient.protein":120,"nutrient.fat":70,"nutrient.carb":250,"activity.step":10000,"bodyvalue.weight":75.5,"water":2500})";

// Two types with the same seven keys are read from the same texts. When several members are
// missing, the one declared first is named, whatever order the text has.
TEST(YazioRecords, GoalsReadInAnyOrderAndFailInDeclaredOrder) {
  auto goals = json::from_text<UserGoals>(kGoalsAll);
  ASSERT_THAT(goals, IsOk());
  // The member names differ from the keys: steps comes from activity.step and weight from
  // bodyvalue.weight.
  EXPECT_EQ(goals->steps, 10000.0);
  EXPECT_EQ(goals->weight, 75.5);
  EXPECT_EQ(goals->water, 2500.0);

  // Each text has one expectation per type, because the declared orders differ. With both
  // nutrient.carb and water left out, UserGoals names the carbs and Goals names the water. A
  // nested energy object doesn't satisfy the dotted key, which is one flat name.
  struct Case {
    std::string text, user_goals, goals;
  } cases[] = {
      {"{}", "missing field `energy.energy` at line 1 column 2", "missing field `energy.energy` at line 1 column 2"},
      {R"({"energy.energy":1,"nutrient.protein":1,"nutrient.fat":1,"activity.step":1,"bodyvalue.weight":1})",
       "missing field `nutrient.carb`", "missing field `water`"},
      {R"({"energy":{"energy":1}})", "missing field `energy.energy`", "missing field `energy.energy`"},
      {R"({"water":1,"water":1})", "duplicate field `water`", "duplicate field `water`"},
      {R"({"Water":1})", "missing field `energy.energy`", "missing field `energy.energy`"},
      {R"({"energy.energy":null})", "invalid type: null, expected f64", "invalid type: null, expected f64"},
      {R"({"energy.energy":"2000"})", "invalid type: string \"2000\", expected f64", "invalid type: string \"2000\", expected f64"},
      {"null", "invalid type: null, expected struct UserGoals at line 1 column 4",
       "invalid type: null, expected struct Goals at line 1 column 4"},
      {"[1,2]", "invalid length 2, expected struct UserGoals with 7 elements",
       "invalid length 2, expected struct Goals with 7 elements"},
      {std::string(kGoalsAll) + " {}", "trailing characters", "trailing characters"},
  };
  // Only the beginning is compared, so rows may leave out the position that follows the message.
  for (const auto& c : cases) {
    EXPECT_TRUE(error_of<UserGoals>(c.text).starts_with(c.user_goals)) << c.text << " -> " << error_of<UserGoals>(c.text);
    EXPECT_TRUE(error_of<Goals>(c.text).starts_with(c.goals)) << c.text << " -> " << error_of<Goals>(c.text);
  }
  // A missing member is only reported after the whole object: a bad value first.
  EXPECT_TRUE(error_of<UserGoals>(R"({"activity.step":"x"})").starts_with("invalid type: string \"x\", expected f64"));
  // Whitespace after the value is fine, while a second value after it, as in the last row above,
  // is an error.
  EXPECT_TRUE(json::from_text<UserGoals>(std::string(kGoalsAll) + " \n\t"));
  // An array fills the members by position, and water is the seventh. Integers and exponents both
  // read as doubles: -6e2 is -600.
  EXPECT_EQ(json::from_text<UserGoals>(R"([2000,1,2,3,4,5,-6e2])")->water, -600.0);
}

// Each member may be absent, but optional loosens only presence: a value of the wrong type is
// still an error.
TEST(YazioRecords, UserMembersAreOptional) {
  auto empty = json::from_text<User>("{}");
  ASSERT_THAT(empty, halvo::test::IsOk());
  EXPECT_FALSE(empty->start_weight || empty->current_weight || empty->goal || empty->sex);
  EXPECT_EQ(*json::from_text<User>(R"({"start_weight":80})")->start_weight, 80.0);
  // Null reads the same as an absent member here, unlike in the goals, where null is a type error.
  EXPECT_FALSE(json::from_text<User>(R"({"start_weight":null})")->start_weight);
  EXPECT_TRUE(error_of<User>(R"({"start_weight":"80"})").starts_with("invalid type: string"));
  EXPECT_TRUE(error_of<User>(R"({"sex":1})").starts_with("invalid type: integer `1`"));
  // A repeated key is refused even though the first value was null, so it is the key that counts
  // as seen, not its value.
  EXPECT_TRUE(error_of<User>(R"({"goal":null,"goal":"x"})").starts_with("duplicate field `goal`"));
  // The array form needs all four elements, although the object form may leave out each of them.
  EXPECT_TRUE(error_of<User>("[]").starts_with("invalid length 0, expected struct User with 4 elements"));
}

// Starts from one complete body and damages a single spot per case, so each message can be traced
// to that spot, also when it lies deep inside a meal or the units.
TEST(YazioRecords, DailySummaryIsReadAsAWhole) {
  auto summary = json::from_text<UserDailySummary>(test::summary_body(450, 700, 0, 120.5, 2000));
  ASSERT_THAT(summary, IsOk());
  EXPECT_EQ(summary->meals.snack.nutrients.energy, 120.5);
  EXPECT_EQ(summary->goals.energy, 2000.0);
  EXPECT_EQ(summary->user.start_weight, 80.0);
  EXPECT_FALSE(summary->active_fasting_countdown_template_key);

  // Swaps the first occurrence of a fragment. If the fragment isn't in the body, the expectation
  // fails and replace throws std::out_of_range, so a case can't run on an unchanged body
  // unnoticed.
  auto with = [](std::string from, std::string to) {
    std::string body = test::summary_body(1, 2, 3, 4, 5);
    auto at = body.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return body.replace(at, from.size(), to);
  };
  // Fragments are chosen to be unique or to hit first where intended: protein 10 with fat 2 is the
  // breakfast, since the goals before it hold 120 and 70. The null breakfast moves the old meal
  // under an unknown key, which keeps the text valid JSON and leaves the null as its one error.
  struct Case {
    std::string text, starts;
  } cases[] = {
      {"{}", "missing field `activity_energy` at line 1 column 2"},
      {"null", "invalid type: null, expected struct UserDailySummary at line 1 column 4"},
      {with(R"("steps":8000,"water_intake":1500,)", ""), "missing field `steps`"},
      {with(R"("steps":8000)", R"("Steps":8000)"), "missing field `steps`"},
      {with(R"("steps":8000)", R"("steps":"8000")"), "invalid type: string \"8000\", expected f64"},
      {with(R"("steps":8000)", R"("steps":1,"steps":1)"), "duplicate field `steps`"},
      {with(R"("consume_activity_energy":false)", R"("consume_activity_energy":0)"), "invalid type: integer `0`, expected a boolean"},
      {with(R"("unit_length":"cm")", R"("unit_length":1)"), "invalid type: integer `1`, expected a string"},
      {with(R"(,"snack":)", R"(,"other":)"), "missing field `snack`"},
      {with(R"("nutrient.protein":10,"nutrient.fat":2)", R"("x":1)"), "missing field `nutrient.protein`"},
      {with(R"("breakfast":{"energy_goal":500)", R"("breakfast":null,"x":{"energy_goal":500)"),
       "invalid type: null, expected struct Meal"},
      {with(R"("active_fasting_countdown_template_key":null)", R"("active_fasting_countdown_template_key":2)"),
       "invalid type: integer `2`, expected a string"},
      {with(R"("water":2500,)", ""), "missing field `water`"},
      {test::summary_body(1, 2, 3, 4, 5) + "1", "trailing characters"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(error_of<UserDailySummary>(c.text).starts_with(c.starts)) << c.text << "\n -> " << error_of<UserDailySummary>(c.text);
  // The replacement also adds an unknown member with nested content, which is skipped without an
  // error.
  auto keyed = json::from_text<UserDailySummary>(with(R"("active_fasting_countdown_template_key":null)",
                                                      R"("active_fasting_countdown_template_key":"16:8","more":[{}])"));
  ASSERT_THAT(keyed, halvo::test::IsOk());
  EXPECT_EQ(*keyed->active_fasting_countdown_template_key, "16:8");
}

// Deliberately uneven input: one UUID in capitals, the other in braces, a date that is no date,
// and an unknown nested member. The cases below edit this text, so a change to its fragments has
// to be made there as well.
const char* kItem =
    R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":"not a date","daytime":"snack","type":"product","product_id":"{6f9619ff-8b86-d011-b42d-00c04fc964fe}","amount":150,"extra":[[{}]]})";

TEST(YazioRecords, ConsumedItemsAndTheirUuidsAndMeals) {
  // Recipe portions may hold JSON of any shape: a number, a string, a null and a nested array are
  // four elements here, none of them checked further.
  auto answer = json::from_text<UserConsumedItemsResponse>(
      std::string(R"({"products":[)") + kItem + R"(],"recipe_portions":[1,"a",null,[[{"x":{}}]]],"simple_products":[]})");
  ASSERT_THAT(answer, IsOk());
  const auto& item = answer->products.at(0);
  // Whatever spelling came in, a UUID is written back in lower case with hyphens and without
  // braces.
  EXPECT_EQ(item.id.to_string(), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
  EXPECT_EQ(item.product_id.to_string(), "6f9619ff-8b86-d011-b42d-00c04fc964fe");
  EXPECT_EQ(item.daytime, Daytime::Snack);
  EXPECT_EQ(item.amount, 150.0);
  // The date is kept as text and not parsed, so a malformed one doesn't fail the read.
  EXPECT_EQ(item.date, "not a date");
  EXPECT_FALSE(item.serving || item.serving_quantity);
  EXPECT_EQ(answer->recipe_portions.size(), 4u);

  // Edits the item and wraps it in an otherwise valid answer, so an error can come only from the
  // edit. A fragment that isn't in the item makes replace throw.
  auto with_item = [](std::string from, std::string to) {
    std::string item = kItem;
    if (!from.empty()) item.replace(item.find(from), from.size(), to);
    return R"({"products":[)" + item + R"(],"recipe_portions":[],"simple_products":[]})";
  };
  // Meal names are matched with their case, so Snack is an unknown variant, while a number or null
  // in that place isn't a variant at all and gives a different message. The array item with 6
  // elements is refused although the last two of the 8 are optional.
  struct Case {
    std::string text, starts;
  } cases[] = {
      {"{}", "missing field `products`"},
      {R"({"products":[]})", "missing field `recipe_portions`"},
      {R"({"products":[],"recipe_portions":null,"simple_products":[]})", "invalid type: null, expected a sequence"},
      {R"({"products":[],"products":[],"recipe_portions":[],"simple_products":[]})", "duplicate field `products`"},
      {"null", "invalid type: null, expected struct UserConsumedItemsResponse at line 1 column 4"},
      {with_item(R"("type":"product",)", ""), "missing field `type`"},
      {with_item(R"("date":"not a date",)", "").replace(0, 0, "") , "missing field `date`"},
      {with_item(R"("daytime":"snack")", R"("daytime":"Snack")"),
       "unknown variant `Snack`, expected one of `breakfast`, `lunch`, `dinner`, `snack`"},
      {with_item(R"("daytime":"snack")", R"("daytime":3)"), "expected value"},
      {with_item(R"("daytime":"snack")", R"("daytime":null)"), "expected value"},
      {with_item(R"("amount":150)", R"("amount":"150")"), "invalid type: string \"150\", expected f64"},
      {with_item(R"("amount":150)", R"("amount":false)"), "invalid type: boolean `false`, expected f64"},
      {with_item(R"("6F9619FF-8B86-D011-B42D-00C04FC964FF")", R"("abc")"), "UUID parsing failed: "},
      {R"({"products":[["6f9619ff8b86d011b42d00c04fc964ff","d","dinner","t","6f9619ff8b86d011b42d00c04fc964ff",1]],"recipe_portions":[],"simple_products":[]})",
       "invalid length 6, expected struct UserConsumedItem with 8 elements"},
      {R"({"products":[null],"recipe_portions":[],"simple_products":[]})", "invalid type: null, expected struct UserConsumedItem"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(error_of<UserConsumedItemsResponse>(c.text).starts_with(c.starts))
        << c.text << "\n -> " << error_of<UserConsumedItemsResponse>(c.text);

  // An item logged by serving may come without amount.
  for (const char* amount : {R"("amount":null,)", ""}) {
    // Null is allowed for the amount, but a string or a boolean is not, as the table above shows.
    auto by_serving = json::from_text<UserConsumedItemsResponse>(
        with_item(R"("amount":150,)", amount));
    ASSERT_THAT(by_serving, IsOk());
    EXPECT_FALSE(by_serving->products.at(0).amount);
  }

  // A meal may also come as an object with the variant's name as its only key and null as content;
  // it reads the same as the plain string.
  auto lunch = json::from_text<UserConsumedItemsResponse>(
      with_item(R"("daytime":"snack")", R"("daytime":{"lunch":null},"serving":"cup","serving_quantity":2)"));
  ASSERT_THAT(lunch, IsOk());
  EXPECT_EQ(lunch->products[0].daytime, Daytime::Lunch);
  EXPECT_EQ(*lunch->products[0].serving_quantity, 2.0);
  // The same positional item as in the table, now with nulls for the last two elements, reaches
  // the required 8. It also shows two more UUID spellings, without hyphens and with the urn:uuid:
  // prefix.
  auto positional = json::from_text<UserConsumedItemsResponse>(
      R"({"products":[["6f9619ff8b86d011b42d00c04fc964ff","d","dinner","t","urn:uuid:6f9619ff-8b86-d011-b42d-00c04fc964ff",1,null,null]],"recipe_portions":[],"simple_products":[]})");
  ASSERT_THAT(positional, IsOk());
  EXPECT_EQ(positional->products[0].daytime, Daytime::Dinner);
  // 127 arrays inside the outer object make 128 levels, which is too deep even though the brackets
  // balance and portions may have any shape.
  std::string deep = R"({"products":[],"recipe_portions":)" + std::string(127, '[') + std::string(127, ']') +
                     R"(,"simple_products":[]})";
  EXPECT_TRUE(error_of<UserConsumedItemsResponse>(deep).starts_with("recursion limit exceeded")) << error_of<UserConsumedItemsResponse>(deep);
}

// Tells apart three states that are easy to mix up: no product, a product without members, and a
// member that is present but empty.
TEST(YazioRecords, ProductMembersAreAllOptional) {
  auto empty = json::from_text<std::optional<Product>>("{}");
  // Both tests are needed: the first for a successful read, the second for a product inside it. An
  // empty object is a product with nothing set, null is no product, and an empty array is an
  // error.
  ASSERT_TRUE(empty && *empty);
  EXPECT_FALSE((*empty)->id || (*empty)->name || (*empty)->nutrients || (*empty)->eans);
  EXPECT_FALSE(*json::from_text<std::optional<Product>>(" null "));
  EXPECT_FALSE(json::from_text<std::optional<Product>>("[]"));

  // Keys are matched exactly, so the capitalised energy key is an unknown member; it neither
  // counts as a duplicate nor replaces 5.25e1, which is 52.5.
  auto product = json::from_text<Product>(
      R"({"id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","name":"Apple","is_deleted":true,"nutrients":{"energy.energy":5.25e1,"ENERGY.ENERGY":1,"vitamin.b12":0.1},)"
      R"("servings":[{"serving":"piece","amount":120,"x":1}],"eans":[],"updated_at":"whenever","unknown":{"deep":[1,[2]]}})");
  ASSERT_THAT(product, IsOk());
  EXPECT_EQ(product->id->to_string(), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
  EXPECT_EQ(*product->nutrients->energy, 52.5);
  EXPECT_EQ(*product->nutrients->vitamin_b12, 0.1);
  // An empty list stays a present value, different from a member that was left out.
  EXPECT_TRUE(product->eans && product->eans->empty());
  EXPECT_EQ(*product->updated_at, "whenever");
  EXPECT_EQ(product->servings->at(0).amount, 120.0);
  // Likewise an empty nutrients object is present with no values, whereas null means there is
  // none.
  EXPECT_TRUE(json::from_text<Product>(R"({"nutrients":{}})")->nutrients);
  EXPECT_FALSE(json::from_text<Product>(R"({"nutrients":null})")->nutrients);

  // Optional members still have strict contents: lists take no null elements, a serving needs its
  // amount, and 1 or a quoted true is not a boolean.
  for (std::string bad : {R"({"name":"a","name":"a"})", R"({"nutrients":{"energy.energy":"52"}})", R"({"eans":[1]})",
                          R"({"eans":[null]})", R"({"is_deleted":1})", R"({"is_deleted":"true"})",
                          R"({"servings":[{"serving":"x"}]})", R"({"servings":[null]})", R"({"id":"abc"})", R"({} {})"})
    EXPECT_FALSE(json::from_text<Product>(bad)) << bad;
  // The serving's own missing member is what gets named, not the optional list around it.
  EXPECT_TRUE(error_of<Product>(R"({"servings":[{"serving":"x"}]})").starts_with("missing field `amount`"));
  EXPECT_TRUE(error_of<Product>(R"({"id":"abc"})").starts_with("UUID parsing failed: "));
}

// The answer's scope isn't one of the four members and is ignored. The cases below use the array
// form, where the fourth element is the lifetime.
TEST(YazioRecords, TokenAnswer) {
  auto token = json::from_text<TokenResponse>(
      R"({"token_type":"bearer","access_token":"a","refresh_token":"r","expires_in":3600,"scope":"s"})");
  ASSERT_THAT(token, halvo::test::IsOk());
  EXPECT_EQ(token->expires_in, 3600u);
  EXPECT_TRUE(error_of<TokenResponse>(R"({"token_type":"b","access_token":"a","expires_in":1})")
                  .starts_with("missing field `refresh_token`"));
  // A number written with a fraction is refused for an unsigned integer, even when its value is
  // whole.
  EXPECT_TRUE(error_of<TokenResponse>(R"(["b","a","r",3600.0])").starts_with("invalid type: floating point `3600.0`, expected u64"))
      << error_of<TokenResponse>(R"(["b","a","r",3600.0])");
  // An integer has the right type but -1 is out of range, hence invalid value instead of invalid
  // type.
  EXPECT_TRUE(error_of<TokenResponse>(R"(["b","a","r",-1])").starts_with("invalid value: integer `-1`, expected u64"));
  // The length in the message is the number of elements found before the array ended.
  EXPECT_TRUE(error_of<TokenResponse>(R"(["b"])").starts_with("invalid length 1, expected struct TokenResponse with 4 elements"));
}

}  // namespace
