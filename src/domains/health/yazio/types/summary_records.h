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
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(T, energy_goal), HALVO_FIELD(T, nutrients));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::Meal);

template <>
struct halvo::json::Record<halvo::yazio::Meals> {
  using T = halvo::yazio::Meals;
  static constexpr std::string_view name = "Meals";
  static constexpr auto fields = std::make_tuple(HALVO_FIELD(T, breakfast), HALVO_FIELD(T, lunch),
                                                 HALVO_FIELD(T, dinner), HALVO_FIELD(T, snack));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::Meals);

template <>
struct halvo::json::Record<halvo::yazio::Units> {
  using T = halvo::yazio::Units;
  static constexpr std::string_view name = "Units";
  static constexpr auto fields =
      std::make_tuple(HALVO_FIELD(T, unit_mass), HALVO_FIELD(T, unit_energy),
                      HALVO_FIELD(T, unit_serving), HALVO_FIELD(T, unit_length));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::Units);

template <>
struct halvo::json::Record<halvo::yazio::UserDailySummary> {
  using T = halvo::yazio::UserDailySummary;
  static constexpr std::string_view name = "UserDailySummary";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(T, activity_energy), HALVO_FIELD(T, consume_activity_energy),
      HALVO_FIELD(T, steps), HALVO_FIELD(T, water_intake), HALVO_FIELD(T, goals),
      HALVO_FIELD(T, units), HALVO_FIELD(T, meals), HALVO_FIELD(T, user),
      HALVO_FIELD(T, active_fasting_countdown_template_key));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::UserDailySummary);
