#pragma once
// The user's goals of one day (the goals endpoint: UserGoals; inside the daily
// summary: Goals, the same keys in another declared order) and the profile
// inside the daily summary (User). Dotted keys are single keys, not paths.
#include <optional>
#include <string>

#include "support/json/json.h"

namespace halvo::yazio {

struct UserGoals {
  double energy = 0;
  double protein = 0;
  double fat = 0;
  double carb = 0;
  double steps = 0;
  double weight = 0;
  double water = 0;
};

struct Goals {
  double energy = 0;
  double water = 0;
  double steps = 0;
  double protein = 0;
  double fat = 0;
  double carb = 0;
  double weight = 0;
};

struct User {
  std::optional<double> start_weight;
  std::optional<double> current_weight;
  std::optional<std::string> goal;
  std::optional<std::string> sex;
};

}  // namespace halvo::yazio

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, UserGoals, field("energy.energy", &C::energy),
                            field("nutrient.protein", &C::protein), field("nutrient.fat", &C::fat),
                            field("nutrient.carb", &C::carb), field("activity.step", &C::steps),
                            field("bodyvalue.weight", &C::weight), HALVO_FIELDS(water));

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, Goals, field("energy.energy", &C::energy), HALVO_FIELDS(water),
                            field("activity.step", &C::steps), field("nutrient.protein", &C::protein),
                            field("nutrient.fat", &C::fat), field("nutrient.carb", &C::carb),
                            field("bodyvalue.weight", &C::weight));

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, User, HALVO_FIELDS(start_weight, current_weight, goal, sex));
