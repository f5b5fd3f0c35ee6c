// The Yazio commands through the dispatcher, with the credentials in a private
// data folder and the service on loopback.
#include <gtest/gtest.h>

#include <fstream>

#include "domains/health/yazio/commands/yazio_commands.h"
#include "domains/health/yazio/fake_yazio.h"
#include "domains/health/yazio/register.h"
#include "platform/http/fake_client.h"
#include "platform/shell/dispatcher.h"
#include "support/time/clock.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

using namespace halvo;
using Json = json::Value;

namespace {

// The tail of the date error. The rejected input stands directly before it, so an empty date gives
// "Invalid date format: . Expected RFC3339 ...".
const char* kInvalidDate = ". Expected RFC3339 (2024-01-15T00:00:00Z) or simple date (2024-01-15)";
// Commands that read data return this as their error, while the connection test reports missing
// credentials in its own words inside a normal answer.
const char* kNoCredentials = "No Yazio credentials found. Please configure your credentials first.";

// Each test drives the registered commands by name and compares their JSON answers or error texts.
// The commands keep credentials in the private folder and reach the loopback service through the
// environment. The members are declared so that folder, service and settings exist before the
// commands are registered and are destroyed after them.
class YazioCommands : public ::testing::Test {
 protected:
  // The ASSERT leaves just this helper when it fails; the calling test goes on without credentials
  // and fails later. "null" is the JSON answer of a command that has nothing to return.
  void store(const std::string& user = "anna", const std::string& password = "pa$$word") {
    ASSERT_EQ(commands_.invoke("store_yazio_credentials", {{"username", user}, {"password", password}}), "null");
  }
  std::filesystem::path store_file() const { return dirs_.data() / "yazio_credentials.bin"; }
  // Replaces the whole file without going through the store command, so a test can set up content
  // that command would not write. The folder may not exist yet, so it is created first.
  void write_store(const std::string& text) {
    std::filesystem::create_directories(dirs_.data());
    std::ofstream(store_file()) << text;
  }

  test::ScopedDataDirs dirs_;
  test::FakeYazio fake_;
  test::YazioEnv env_{fake_};
  test::CommandHarness commands_{halvo::test::process_outside(), {yazio::register_yazio_commands}};
};

TEST_F(YazioCommands, CredentialsAreStoredProtectedAndTheConnectionTestSignsIn) {
  EXPECT_EQ(commands_.invoke("get_yazio_settings"), R"({"hasCredentials":false,"username":null})");
  // A failed connection test is still a successful command: the outcome stands in the success
  // member. That is why invoke is used here and error on the next line.
  EXPECT_EQ(commands_.invoke("test_yazio_connection"), R"({"success":false,"message":"No credentials stored"})");
  // The date is malformed too, yet the missing credentials are reported. This pins the order of
  // the checks: credentials first, then the date.
  EXPECT_EQ(commands_.error("get_yazio_goals", {{"date", "15.01.2024"}}), kNoCredentials);

  store("anna", "pa$$word");
  EXPECT_EQ(commands_.invoke("get_yazio_settings"), R"({"hasCredentials":true,"username":"anna"})");
  EXPECT_EQ(commands_.invoke("test_yazio_connection"), R"({"success":true,"message":"Connection successful!"})");
  auto login = fake_.login_requests();
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(login[0].body,
            R"({"client_id":"1_testclientid","client_secret":"testsecret","username":"anna","password":"pa$$word","grant_type":"password"})");
  EXPECT_FALSE(login[0].has_header("Content-Type"));
  // The password must not appear in the file in clear text, and its member is something other than
  // a string. The user name stays readable, since the settings command shows it.
  const std::string text = test::read_file(store_file());
  EXPECT_EQ(text.find("pa$$word"), std::string::npos) << text;
  auto stored = Json::parse(text);
  EXPECT_EQ(stored["yazio_username"], "anna");
  EXPECT_FALSE(stored["yazio_password"].is_string());

  // The failure is used up by one login. The same stored credentials are then tried against the
  // next status, so each connection test has to sign in again instead of reusing a token.
  fake_.server.fail({.path = "/v15/oauth/token", .status = 401, .times = 1});
  EXPECT_EQ(
      commands_.invoke("test_yazio_connection"),
      R"({"success":false,"message":"Connection failed: Authentication failed: Token resolution error: HTTP error: 401 Unauthorized"})");
  fake_.server.fail({.path = "/v15/oauth/token", .status = 599, .times = 1});
  EXPECT_EQ(commands_.ok_json("test_yazio_connection")["message"],
            "Connection failed: Authentication failed: Token resolution error: HTTP error: 599 Unknown");

  // Empty strings count as stored credentials: the settings show an empty name, not null. The
  // refusal comes at sign-in, with the same 400 text as for a client built with an empty user name
  // or password.
  store("", "");
  EXPECT_EQ(commands_.invoke("get_yazio_settings"), R"({"hasCredentials":true,"username":""})");
  EXPECT_TRUE(commands_.ok_json("test_yazio_connection")["message"].get<std::string>().starts_with(
      "Connection failed: Authentication failed: Token resolution error: HTTP error: 400 Incomplete"));

  // Clearing is repeatable: the second call finds nothing to remove and still succeeds.
  EXPECT_EQ(commands_.invoke("clear_yazio_credentials"), "null");
  EXPECT_EQ(commands_.invoke("clear_yazio_credentials"), "null");
  EXPECT_EQ(commands_.invoke("get_yazio_settings"), R"({"hasCredentials":false,"username":null})");
  EXPECT_EQ(
      commands_.error("store_yazio_credentials", {{"username", 1}, {"password", "x"}}),
      "invalid args `username` for command `store_yazio_credentials`: invalid type: integer `1`, expected a string");
}

TEST_F(YazioCommands, StoredFilesWrittenByHandAreReadByTheRule) {
  // A password given as a plain string is accepted and sent as it stands, so a file written by
  // hand works without the protected form.
  write_store(R"({"yazio_username":"bob","yazio_password":"clear text"})");
  EXPECT_EQ(commands_.ok_json("test_yazio_connection")["success"], true);
  EXPECT_NE(fake_.login_requests().back().body.find(R"("password":"clear text")"), std::string::npos);

  // A user name that is not a string makes the whole entry count as absent, even though the
  // password beside it is usable.
  write_store(R"({"yazio_username":42,"yazio_password":"p"})");
  EXPECT_EQ(commands_.invoke("get_yazio_settings"), R"({"hasCredentials":false,"username":null})");
  EXPECT_EQ(commands_.ok_json("test_yazio_connection")["message"], "No credentials stored");
  EXPECT_EQ(commands_.error("get_yazio_daily_calories"), kNoCredentials);

  // The two commands ask for different things. The settings need just the user name to report
  // hasCredentials as true, while the connection test needs the password as well.
  write_store(R"({"yazio_username":"bob","other":1})");
  EXPECT_EQ(commands_.invoke("get_yazio_settings"), R"({"hasCredentials":true,"username":"bob"})");
  EXPECT_EQ(commands_.ok_json("test_yazio_connection")["message"], "No credentials stored");
  // A protected password that yields no clear text is treated like a missing one: the answer is
  // "No credentials stored", not an error about the file.
  write_store(R"({"yazio_username":"bob","yazio_password":{"protected":"halvo-protected:v1:AAAA"}})");
  EXPECT_EQ(commands_.ok_json("test_yazio_connection")["message"], "No credentials stored");
}

// Storing and clearing are refused too, although both would replace the content. Overwriting would
// destroy whatever a user could still rescue from the file, so the text must be the same
// afterwards.
TEST_F(YazioCommands, ADamagedStoreFileIsAnErrorAndStaysAsItWas) {
  write_store("not json");
  for (std::string_view name : {"get_yazio_settings", "test_yazio_connection", "clear_yazio_credentials", "get_yazio_goals"})
    EXPECT_TRUE(commands_.error(name).starts_with("Failed to create store: ")) << name << ": " << commands_.error(name);
  EXPECT_TRUE(commands_.error("store_yazio_credentials", {{"username", "u"}, {"password", "p"}})
                  .starts_with("Failed to create store: "));
  EXPECT_EQ(test::read_file(store_file()), "not json");
  // The store is opened before the service is contacted, so a damaged file causes no request at
  // all.
  EXPECT_EQ(fake_.server.request_count(), 0u);
}

TEST_F(YazioCommands, DailyCaloriesAddUpTheMeals) {
  store();
  // The total is the sum of the meals, 450 + 700 + 0 + 120.5 = 1270.5, and the remainder is 2000 -
  // 1270.5 = 729.5. Comparing the whole text also pins the key order and the ".0" on whole
  // numbers.
  EXPECT_EQ(
      commands_.invoke("get_yazio_daily_calories", {{"date", "2024-01-15"}}),
      R"({"date":"2024-01-15","totalCalories":1270.5,"caloriesGoal":2000.0,"caloriesRemaining":729.5,)"
      R"("meals":{"breakfast":{"calories":450.0,"goal":500.0},"lunch":{"calories":700.0,"goal":500.0},)"
      R"("dinner":{"calories":0.0,"goal":500.0},"snack":{"calories":120.5,"goal":500.0}},"waterIntake":1500.0,"steps":8000.0})");
  EXPECT_EQ(fake_.reads().back().target, "/v15/user/widgets/daily-summary?date=2024-01-15");

  // Eating more than the goal gives a negative remainder, 2000 - 2300 = -300; it is not cut off at
  // 0.
  fake_.set("/user/widgets/daily-summary", test::summary_body(2300, 0, 0, 0, 2000));
  // The time zone counts: 23:30 at two hours behind UTC is 01:30 UTC on the next day, so the
  // request asks for the 16th.
  EXPECT_EQ(commands_.ok_json("get_yazio_daily_calories", {{"date", "2024-01-15T23:30:00-02:00"}})["caloriesRemaining"],
            -300.0);
  EXPECT_EQ(fake_.reads().back().target, "/v15/user/widgets/daily-summary?date=2024-01-16");

  // A date with a time needs a zone, and the day must be written year first. An empty string is an
  // invalid date, unlike a missing argument, which stands for today.
  for (std::string bad : {"2024-01-15T00:00:00", "15.01.2024", ""})
    EXPECT_EQ(commands_.error("get_yazio_daily_calories", {{"date", bad}}),
              "Invalid date format: " + bad + kInvalidDate);
  // The body is 21 characters long. A missing field is noticed at the closing brace, which is why
  // the message names column 21.
  fake_.set("/user/widgets/daily-summary", R"({"activity_energy":1})");
  EXPECT_EQ(commands_.error("get_yazio_daily_calories"),
            "Failed to get daily summary: Request error: error decoding response body: missing field "
            "`consume_activity_energy` at line 1 column 21");
  EXPECT_EQ(commands_.error("get_yazio_daily_calories", {{"date", 5}}),
            "invalid args `date` for command `get_yazio_daily_calories`: invalid type: integer `5`, expected a string");
}

// The room reaches the service through what it is built with: its settings name the loopback
// service and the client, while the environment names a dead address and no client; its HTTP
// client carries every request; a call without a date asks for its clock's day.
TEST_F(YazioCommands, TheRoomUsesTheSettingsClientAndClockItIsBuiltWith) {
  // These overrides lie on top of those from env_. A room that read the environment instead of its
  // given settings would reach a refused address or lack a client id, and the test would fail.
  env::ScopedOverride dead("HALVO_YAZIO_BASE_URL", test::HttpServer::refused_base_url()),
      no_id("HALVO_YAZIO_CLIENT_ID", std::nullopt), no_secret("HALVO_YAZIO_CLIENT_SECRET", std::nullopt);
  const test::FixedSettings settings{{"HALVO_YAZIO_BASE_URL", fake_.base_url()},
                                     {"HALVO_YAZIO_CLIENT_ID", "7_roomid"},
                                     {"HALVO_YAZIO_CLIENT_SECRET", "roomsecret"}};
  // Settings, clock and HTTP client are declared before the room, so they are still alive while
  // the room is destroyed.
  const time::TestClock clock{time::Instant(std::chrono::seconds(1705312800))};  // 2024-01-15T10:00:00Z
  const std::shared_ptr<http::Client> real = http::default_client();
  // The fake client records each request and passes it on to the real one, so the requests can be
  // counted here and still reach the loopback service.
  auto client = std::make_shared<http::FakeClient>([real](const http::Request& r) { return real->send(r); });
  test::CommandHarness room{[&](shell::Dispatcher& d) {
    yazio::register_yazio_commands(d, test::db_outside(test::process_outside().with_settings(settings).with_http(client).with_clock(clock)));
  }};
  // The credentials are stored through the fixture's commands, not through the room. Both use the
  // same data folder, so the room finds them there.
  store("anna", "pw");
  EXPECT_EQ(room.ok_json("get_yazio_goals")["date"], "2024-01-15");
  ASSERT_EQ(fake_.login_requests().size(), 1u);
  EXPECT_EQ(fake_.login_requests()[0].body,
            R"({"client_id":"7_roomid","client_secret":"roomsecret","username":"anna","password":"pw","grant_type":"password"})");
  EXPECT_EQ(fake_.reads().back().target, "/v15/user/goals/unmodified?date=2024-01-15");
  const auto sent = client->requests();
  // One login and one read, in that order. Any request sent past the given client would be seen by
  // the service but missing from this list.
  ASSERT_EQ(sent.size(), 2u);
  // The service's base address already ends in /v15, which is why the targets it records begin
  // with that part and the paths added here do not.
  EXPECT_EQ(sent[0].url, fake_.base_url() + "/oauth/token");
  EXPECT_EQ(sent[1].url, fake_.base_url() + "/user/goals/unmodified?date=2024-01-15");
}

TEST_F(YazioCommands, GoalsKeepTheirValuesAndOrder) {
  // The comparison is made on the text, not on parsed JSON, because parsing would hide a change in
  // key order or in the way numbers are written.
  store();
  EXPECT_EQ(commands_.invoke("get_yazio_goals", {{"date", "2024-01-15"}}),
            R"({"date":"2024-01-15","energyGoal":2000.0,"proteinGoal":120.0,"fatGoal":70.0,"carbGoal":250.0,)"
            R"("waterGoal":2500.0,"stepsGoal":10000.0,"weightGoal":75.5})");
  EXPECT_EQ(fake_.reads().back().target, "/v15/user/goals/unmodified?date=2024-01-15");
  // An empty object fails at the first required field, at column 2, the closing brace. A goal the
  // service leaves out is thus an error and is not filled in with 0.
  fake_.set("/user/goals/unmodified", "{}");
  EXPECT_EQ(commands_.error("get_yazio_goals"),
            "Failed to get goals: Request error: error decoding response body: missing field `energy.energy` at line 1 "
            "column 2");
  // Without content the answer is read as null, which is no valid set of goals. The failure serves
  // one request, so the 500 below is met by a request of its own.
  fake_.server.fail({.path = "/v15/user/goals/unmodified", .status = 204, .times = 1});
  EXPECT_EQ(commands_.error("get_yazio_goals"),
            "Failed to get goals: JSON error: invalid type: null, expected struct UserGoals at line 1 column 4");
  fake_.server.fail({.path = "/v15/user/goals/unmodified", .status = 500, .times = 1});
  EXPECT_EQ(commands_.error("get_yazio_goals"), "Failed to get goals: HTTP error: 500 Internal Server Error");
}

TEST_F(YazioCommands, ConsumedItemsAreCompletedWithTheirProducts) {
  store();
  const std::string a = "6f9619ff-8b86-d011-b42d-00c04fc964f1", b = "6f9619ff-8b86-d011-b42d-00c04fc964f2";
  // Builds one consumed product as JSON text. std::to_string writes six decimals, so 150 goes out
  // as 150.000000 and must come back as 150.0. The text in more has to begin with its own comma.
  auto item = [](std::string id, std::string product, std::string daytime, double amount, std::string more = "") {
    return R"({"id":")" + id + R"(","date":"2024-01-15","daytime":")" + daytime + R"(","type":"product","product_id":")" +
           product + R"(","amount":)" + std::to_string(amount) + more + "}";
  };
  // The first id is in upper case and is expected in lower case in the answer. The recipe portion
  // and the simple product must be passed over: the answer holds three items, one for each entry
  // under products.
  fake_.set("/user/consumed-items",
            R"({"products":[)" + item("A1B2C3D4-0000-4000-8000-000000000001", a, "breakfast", 150) + "," +
                item("a1b2c3d4-0000-4000-8000-000000000002", b, "snack", 2, R"(,"serving":"cup","serving_quantity":2)") +
                "," + item("a1b2c3d4-0000-4000-8000-000000000003", a, "lunch", 10) +
                R"(],"recipe_portions":[{"x":1}],"simple_products":[2]})");
  // The energy value is per unit of amount, so 150 gives 150 * 0.52 = 78.0 calories. A product
  // marked as deleted still supplies its name and energy, so past days stay complete.
  fake_.set_product(a, R"({"name":"Apple","nutrients":{"energy.energy":0.52},"is_deleted":true})");
  // A product the service answers with null keeps its item in the list, with the name "Unknown
  // Product" and 0 calories.
  fake_.set_product(b, "null");
  auto raw = commands_.invoke("get_yazio_consumed_items", {{"date", "2024-01-15"}});
  ASSERT_THAT(raw, IsOk());
  EXPECT_TRUE(raw->starts_with(R"({"date":"2024-01-15","items":[{"id":"a1b2c3d4-0000-4000-8000-000000000001","productId":")" + a +
                               R"(","name":"Apple","amount":150.0,"serving":null,"servingQuantity":null,"daytime":"breakfast","type":"product","calories":78.0},)"))
      << *raw;
  auto answer = Json::parse(*raw);
  ASSERT_EQ(answer["items"].size(), 3u);
  EXPECT_EQ(answer["items"][1]["name"], "Unknown Product");
  EXPECT_EQ(answer["items"][1]["calories"], 0.0);
  EXPECT_EQ(answer["items"][1]["serving"], "cup");
  // Both sides multiply the same two doubles, so exact equality holds; a literal 5.2 could differ
  // in the last bit.
  EXPECT_EQ(answer["items"][2]["calories"], 0.52 * 10);
  EXPECT_EQ(fake_.logins(), 1);  // one login for the list and its three products
  // One read for the list and one for each of the three items. The first and third items share a
  // product, and it is still fetched twice.
  EXPECT_EQ(fake_.reads().size(), 4u);

  // A product that exists but has no name gets the same substitute name as an unknown one.
  fake_.set_product(a, R"({"nutrients":{}})");
  EXPECT_EQ(commands_.ok_json("get_yazio_consumed_items")["items"][0]["name"], "Unknown Product");
  const std::string missing = "6f9619ff-8b86-d011-b42d-00c04fc964f9";
  // Unlike a null product, a 404 fails the whole command. The first item is fine, but no partial
  // list is returned, and the error names the product that could not be read.
  fake_.set("/user/consumed-items",
            R"({"products":[)" + item("a1b2c3d4-0000-4000-8000-000000000001", a, "dinner", 1) + "," +
                item("a1b2c3d4-0000-4000-8000-000000000002", missing, "dinner", 1) +
                R"(],"recipe_portions":[],"simple_products":[]})");
  EXPECT_EQ(commands_.error("get_yazio_consumed_items"),
            "Failed to get product details for " + missing + ": HTTP error: 404 Not Found");
  fake_.server.fail({.path = "/v15/user/consumed-items", .status = 204, .times = 1});
  EXPECT_EQ(
      commands_.error("get_yazio_consumed_items"),
      "Failed to get consumed items: JSON error: invalid type: null, expected struct UserConsumedItemsResponse at "
      "line 1 column 4");
  // The 204 above has been used up, so this body is served. A day without entries is a normal
  // answer with an empty list, not an error.
  fake_.set("/user/consumed-items", R"({"products":[],"recipe_portions":[],"simple_products":[]})");
  EXPECT_EQ(commands_.invoke("get_yazio_consumed_items", {{"date", "2024-01-15"}}),
            R"({"date":"2024-01-15","items":[]})");
}

// The nulls the service's published client types allow (an item's `amount`, `serving`
// and `serving_quantity`, a product's `producer`, the summary's fasting key) and the
// members it may leave out (the user's weights, goal and sex): each answer holds its day,
// and an item without amount has no amount and no calories, under their keys.
TEST_F(YazioCommands, DocumentedNullsKeepTheDay) {
  store();
  const std::string apple = "6f9619ff-8b86-d011-b42d-00c04fc964f1", bread = "6f9619ff-8b86-d011-b42d-00c04fc964f2";
  // The apple has the full set of members with a null producer, while the bread has just a few.
  // Both must be readable, so the members missing from the bread cannot be required.
  const std::string product_apple =
      R"({"id":")" + apple + R"(","name":"Apple","is_verified":true,"is_private":false,"is_deleted":false,)"
      R"("has_ean":false,"category":"fruit","producer":null,"nutrients":{"energy.energy":0.52},)"
      R"("updated_at":"2024-01-01 10:00:00","servings":[{"serving":"piece","amount":125}],"base_unit":"g",)"
      R"("eans":[],"language":"de","countries":["DE"]})";
  const std::string product_bread = R"({"name":"Bread","producer":"Bakery","nutrients":{"energy.energy":2.5}})";
  // Unlike the helper in the test above, this one takes the amount and serving as raw JSON in
  // rest, because a double could not express a null amount. The date also carries a time of day.
  auto item = [](const std::string& id, const std::string& product, const std::string& daytime, const std::string& rest) {
    return R"({"id":")" + id + R"(","date":"2024-01-15 08:00:00","daytime":")" + daytime +
           R"(","type":"product","product_id":")" + product + R"(",)" + rest + "}";
  };
  // The item without amount stands between two complete ones, so the answer shows that it neither
  // ends the list early nor disturbs its neighbours.
  const std::string consumed =
      R"({"products":[)" + item("a1b2c3d4-0000-4000-8000-000000000001", apple, "breakfast", R"("amount":150,"serving":"piece","serving_quantity":1.2)") +
      "," + item("a1b2c3d4-0000-4000-8000-000000000002", bread, "lunch", R"("amount":null,"serving":"slice","serving_quantity":2)") +
      "," + item("a1b2c3d4-0000-4000-8000-000000000003", apple, "snack", R"("amount":10,"serving":null,"serving_quantity":null)") +
      R"(],"recipe_portions":[],"simple_products":[]})";
  const std::string user_without_weights = test::summary_body(450, 700, 0, 120.5, 2000);
  std::string bare_user = user_without_weights;
  const std::string user = R"("user":{"start_weight":80,"current_weight":null,"goal":"lose","sex":"female"})";
  // The text in user must match the summary body character for character. If that body changes,
  // find returns npos and replace throws std::out_of_range, so the test stops instead of silently
  // running with the user's data still in place.
  bare_user.replace(bare_user.find(user), user.size(), R"("user":{})");

  struct Case {
    const char* what;
    std::string path;  // below /v15; empty: the fixtures as they are
    std::string body;
    const char* command;
    std::string answer;
  };
  // Calories follow from the amount: 150 * 0.52 = 78.0 and 10 * 0.52 = 5.2, but a null amount
  // gives null. That holds for an unknown product too, which with an amount would show 0.0.
  // Leaving the user's data out changes nothing in the calories.
  const Case cases[] = {
      {"an item without amount among others", "/user/consumed-items", consumed, "get_yazio_consumed_items",
       R"({"date":"2024-01-15","items":[)"
       R"({"id":"a1b2c3d4-0000-4000-8000-000000000001","productId":")" + apple +
           R"(","name":"Apple","amount":150.0,"serving":"piece","servingQuantity":1.2,"daytime":"breakfast","type":"product","calories":78.0},)"
           R"({"id":"a1b2c3d4-0000-4000-8000-000000000002","productId":")" + bread +
           R"(","name":"Bread","amount":null,"serving":"slice","servingQuantity":2.0,"daytime":"lunch","type":"product","calories":null},)"
           R"({"id":"a1b2c3d4-0000-4000-8000-000000000003","productId":")" + apple +
           R"(","name":"Apple","amount":10.0,"serving":null,"servingQuantity":null,"daytime":"snack","type":"product","calories":5.2}]})"},
      {"an item without amount whose product is unknown", "/user/consumed-items",
       R"({"products":[)" + item("a1b2c3d4-0000-4000-8000-000000000004", "6f9619ff-8b86-d011-b42d-00c04fc964f3", "dinner", R"("amount":null,"serving":"portion","serving_quantity":1)") +
           R"(],"recipe_portions":[],"simple_products":[]})",
       "get_yazio_consumed_items",
       R"({"date":"2024-01-15","items":[{"id":"a1b2c3d4-0000-4000-8000-000000000004","productId":"6f9619ff-8b86-d011-b42d-00c04fc964f3",)"
       R"("name":"Unknown Product","amount":null,"serving":"portion","servingQuantity":1.0,"daytime":"dinner","type":"product","calories":null}]})"},
      {"a user without weights, goal and sex", "/user/widgets/daily-summary", bare_user, "get_yazio_daily_calories",
       R"({"date":"2024-01-15","totalCalories":1270.5,"caloriesGoal":2000.0,"caloriesRemaining":729.5,)"
       R"("meals":{"breakfast":{"calories":450.0,"goal":500.0},"lunch":{"calories":700.0,"goal":500.0},)"
       R"("dinner":{"calories":0.0,"goal":500.0},"snack":{"calories":120.5,"goal":500.0}},"waterIntake":1500.0,"steps":8000.0})"},
  };
  // The products are set once, before the loop, because the rows below replace just the list or
  // the summary.
  fake_.set_product(apple, product_apple);
  fake_.set_product(bread, product_bread);
  fake_.set_product("6f9619ff-8b86-d011-b42d-00c04fc964f3", "null");
  for (const auto& c : cases) {
    // The trace adds the row's description to any failure below, which would otherwise not tell
    // which row was running.
    SCOPED_TRACE(c.what);
    fake_.set(c.path, c.body);
    auto answer = commands_.invoke(c.command, {{"date", "2024-01-15"}});
    // The value is read on the next line, so a failed command has to end the test here; the
    // remaining rows are then not run.
    ASSERT_THAT(answer, IsOk());
    EXPECT_EQ(*answer, c.answer);
  }
}

}  // namespace
