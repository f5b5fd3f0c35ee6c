/*
 * Models one diary day as nested structs: the day's own figures, the goals, the units, four meals
 * and the profile. Goals and User are taken from goals_records.h, and the smaller structs precede
 * UserDailySummary because it holds them by value.
 */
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

// A fixed set of members rather than a list; their names are the same four words that Daytime uses
// in consumed_records.h.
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
  // Read from the plain key "steps", whereas the member of the same name in Goals is bound to
  // "activity.step".
  double steps = 0;
  double water_intake = 0;
  Goals goals;
  Units units;
  Meals meals;
  User user;
  // The one direct member of the summary that can be absent.
  std::optional<std::string> active_fasting_countdown_template_key;
};

}  // namespace halvo::yazio

// Energy has its own key prefix, so it is "energy.energy" and not "nutrient.energy".
HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, BasicNutrients, field("energy.energy", &C::energy),
                            field("nutrient.carb", &C::carb), field("nutrient.protein", &C::protein),
                            field("nutrient.fat", &C::fat));

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, Meal, HALVO_FIELDS(energy_goal, nutrients));

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, Meals, HALVO_FIELDS(breakfast, lunch, dinner, snack));

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, Units, HALVO_FIELDS(unit_mass, unit_energy, unit_serving, unit_length));

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, UserDailySummary,
                            HALVO_FIELDS(activity_energy, consume_activity_energy, steps, water_intake, goals, units,
                                         meals, user, active_fasting_countdown_template_key));
