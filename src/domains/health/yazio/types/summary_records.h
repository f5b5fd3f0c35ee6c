#pragma once
// The answer of the daily-summary endpoint: one day of the user's diary.
#include <optional>
#include <string>

#include "domains/health/yazio/types/goals_records.h"
#include "support/json/json.h"

namespace halvo::yazio {

struct BasicNutrients {
  double energy = 0;
  double carb = 0;
  double protein = 0;
  double fat = 0;
};

struct Meal {
  double energy_goal = 0;
  BasicNutrients nutrients;
};

struct Meals {
  Meal breakfast;
  Meal lunch;
  Meal dinner;
  Meal snack;
};

struct Units {
  std::string unit_mass;
  std::string unit_energy;
  std::string unit_serving;
  std::string unit_length;
};

struct UserDailySummary {
  double activity_energy = 0;
  bool consume_activity_energy = false;
  double steps = 0;
  double water_intake = 0;
  Goals goals;
  Units units;
  Meals meals;
  User user;
  std::optional<std::string> active_fasting_countdown_template_key;
};

}  // namespace halvo::yazio

template <>
struct halvo::json::Record<halvo::yazio::BasicNutrients> {
  using T = halvo::yazio::BasicNutrients;
  static constexpr std::string_view name = "BasicNutrients";
  static constexpr auto fields =
      std::make_tuple(field("energy.energy", &T::energy), field("nutrient.carb", &T::carb),
                      field("nutrient.protein", &T::protein), field("nutrient.fat", &T::fat));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::BasicNutrients);

template <>
struct halvo::json::Record<halvo::yazio::Meal> {
  using T = halvo::yazio::Meal;
  static constexpr std::string_view name = "Meal";
  static constexpr auto fields = std::make_tuple(field("energy_goal", &T::energy_goal), field("nutrients", &T::nutrients));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::Meal);

template <>
struct halvo::json::Record<halvo::yazio::Meals> {
  using T = halvo::yazio::Meals;
  static constexpr std::string_view name = "Meals";
  static constexpr auto fields = std::make_tuple(field("breakfast", &T::breakfast), field("lunch", &T::lunch),
                                                 field("dinner", &T::dinner), field("snack", &T::snack));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::Meals);

template <>
struct halvo::json::Record<halvo::yazio::Units> {
  using T = halvo::yazio::Units;
  static constexpr std::string_view name = "Units";
  static constexpr auto fields =
      std::make_tuple(field("unit_mass", &T::unit_mass), field("unit_energy", &T::unit_energy),
                      field("unit_serving", &T::unit_serving), field("unit_length", &T::unit_length));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::Units);

template <>
struct halvo::json::Record<halvo::yazio::UserDailySummary> {
  using T = halvo::yazio::UserDailySummary;
  static constexpr std::string_view name = "UserDailySummary";
  static constexpr auto fields = std::make_tuple(
      field("activity_energy", &T::activity_energy), field("consume_activity_energy", &T::consume_activity_energy),
      field("steps", &T::steps), field("water_intake", &T::water_intake), field("goals", &T::goals),
      field("units", &T::units), field("meals", &T::meals), field("user", &T::user),
      field("active_fasting_countdown_template_key", &T::active_fasting_countdown_template_key));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::UserDailySummary);
