// The commands that read one day from the service: the connection test, the
// daily calories, the goals and the consumed items.
#include <vector>

#include "domains/health/yazio/api/yazio_reads.h"
#include "domains/health/yazio/commands/yazio_commands.h"
#include "domains/health/yazio/commands/yazio_credentials.h"
#include "domains/health/yazio/commands/yazio_dates.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::yazio {
namespace {

struct ConnectionTestResponse {
  bool success = false;
  std::string message;
};

struct MealCalories {
  double calories = 0;
  double goal = 0;
};

struct MealsCalories {
  MealCalories breakfast, lunch, dinner, snack;
};

struct DailyCaloriesResponse {
  std::string date;
  double total_calories = 0;
  double calories_goal = 0;
  double calories_remaining = 0;
  MealsCalories meals;
  double water_intake = 0;
  double steps = 0;
};

struct GoalsResponse {
  std::string date;
  double energy_goal = 0, protein_goal = 0, fat_goal = 0, carb_goal = 0, water_goal = 0, steps_goal = 0,
         weight_goal = 0;
};

struct ConsumedItemDetails {
  std::string id;
  std::string product_id;
  std::string name;
  std::optional<double> amount;  // none where the service gives none; calories then too
  std::optional<std::string> serving;
  std::optional<double> serving_quantity;
  Daytime daytime = Daytime::Breakfast;
  std::string type;
  std::optional<double> calories;
};

struct ConsumedItemsResult {
  std::string date;
  std::vector<ConsumedItemDetails> items;
};

}  // namespace
}  // namespace halvo::yazio

HALVO_JSON_RECORD_OF(halvo::yazio, ConnectionTestResponse, HALVO_FIELDS(success, message));

HALVO_JSON_RECORD_OF(halvo::yazio, MealCalories, HALVO_FIELDS(calories, goal));

HALVO_JSON_RECORD_OF(halvo::yazio, MealsCalories, HALVO_FIELDS(breakfast, lunch, dinner, snack));

HALVO_JSON_CAMEL_RECORD_OF(halvo::yazio, DailyCaloriesResponse,
                           HALVO_FIELDS(date, total_calories, calories_goal, calories_remaining, meals, water_intake,
                                        steps));

HALVO_JSON_CAMEL_RECORD_OF(halvo::yazio, GoalsResponse,
                           HALVO_FIELDS(date, energy_goal, protein_goal, fat_goal, carb_goal, water_goal, steps_goal,
                                        weight_goal));

HALVO_JSON_CAMEL_RECORD_OF(halvo::yazio, ConsumedItemDetails,
                           HALVO_FIELDS(id, product_id, name, amount, serving, serving_quantity, daytime, type,
                                        calories));

HALVO_JSON_RECORD_OF(halvo::yazio, ConsumedItemsResult, HALVO_FIELDS(date, items));

namespace halvo::yazio {
namespace {

// A signed-in day request's ingredients: the credentials (read first), then the day.
struct DayCall {
  YazioClient client;
  time::Instant at;
};

Result<DayCall> prepare_day_call(const std::optional<std::string>& date, const YazioOptions& options, bool reload) {
  HALVO_ASSIGN_OR_RETURN(auto credentials, load_yazio_credentials(reload));
  if (!credentials) return fail(std::string(kNoCredentials));
  HALVO_ASSIGN_OR_RETURN(auto at, parse_yazio_date(date, *options.clock));
  return DayCall{build_yazio_client({clone_credential_pair(credentials->username, credentials->password)}, options),
                 at};
}

MealCalories meal_calories(const Meal& meal) { return {meal.nutrients.energy, meal.energy_goal}; }

}  // namespace

Result<std::string> test_yazio_connection(const YazioOptions& options) {
  HALVO_ASSIGN_OR_RETURN(auto credentials, load_yazio_credentials());
  if (!credentials) return json::to_text(ConnectionTestResponse{false, "No credentials stored"});
  auto auth = create_yazio_auth({clone_credential_pair(credentials->username, credentials->password)}, options);
  auto token = auth->request_password_token();
  if (!token) return json::to_text(ConnectionTestResponse{false, "Connection failed: Authentication failed: " + token.error().text()});
  return json::to_text(ConnectionTestResponse{true, "Connection successful!"});
}

Result<std::string> get_yazio_daily_calories(const std::optional<std::string>& date, const YazioOptions& options) {
  HALVO_ASSIGN_OR_RETURN(auto call, prepare_day_call(date, options, true));
  auto summary = fetch_daily_summary(call.client, call.at);
  if (!summary) return fail(summary.error().context("Failed to get daily summary: "));
  const auto& m = summary->meals;
  DailyCaloriesResponse r;
  r.date = format_yazio_date(call.at);
  r.total_calories = ((m.breakfast.nutrients.energy + m.lunch.nutrients.energy) + m.dinner.nutrients.energy) +
                     m.snack.nutrients.energy;
  r.calories_goal = summary->goals.energy;
  r.calories_remaining = r.calories_goal - r.total_calories;
  r.meals = {meal_calories(m.breakfast), meal_calories(m.lunch), meal_calories(m.dinner), meal_calories(m.snack)};
  r.water_intake = summary->water_intake;
  r.steps = summary->steps;
  return json::to_text(r);
}

Result<std::string> get_yazio_goals(const std::optional<std::string>& date, const YazioOptions& options) {
  HALVO_ASSIGN_OR_RETURN(auto call, prepare_day_call(date, options, false));
  auto goals = fetch_goals(call.client, call.at);
  if (!goals) return fail(goals.error().context("Failed to get goals: "));
  return json::to_text(GoalsResponse{format_yazio_date(call.at), goals->energy, goals->protein, goals->fat,
                                     goals->carb, goals->water, goals->steps, goals->weight});
}

Result<std::string> fetch_consumed_items(const std::optional<std::string>& date, const YazioOptions& options) {
  HALVO_ASSIGN_OR_RETURN(auto call, prepare_day_call(date, options, false));
  auto consumed = fetch_user_consumed_items(call.client, call.at);
  if (!consumed) return fail(consumed.error().context("Failed to get consumed items: "));
  ConsumedItemsResult result{format_yazio_date(call.at), {}};
  for (const auto& item : consumed->products) {
    const std::string product_id = item.product_id.to_string();
    auto product = fetch_product(call.client, product_id);
    if (!product) return fail(product.error().context("Failed to get product details for " + product_id + ": "));
    std::string name = "Unknown Product";
    std::optional<double> calories;
    if (item.amount) calories = 0.0;
    if (*product) {
      const Product& p = **product;
      if (p.name) name = *p.name;
      const double energy = p.nutrients && p.nutrients->energy ? *p.nutrients->energy : 0.0;
      if (item.amount) calories = energy * *item.amount;
    }
    result.items.push_back({item.id.to_string(), product_id, std::move(name), item.amount, item.serving,
                            item.serving_quantity, item.daytime, item.type, calories});
  }
  return json::to_text(result);
}

}  // namespace halvo::yazio
