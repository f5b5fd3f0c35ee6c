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

template <>
struct halvo::json::Record<halvo::yazio::UserGoals> {
  using T = halvo::yazio::UserGoals;
  static constexpr std::string_view name = "UserGoals";
  static constexpr auto fields = std::make_tuple(
      field("energy.energy", &T::energy), field("nutrient.protein", &T::protein), field("nutrient.fat", &T::fat),
      field("nutrient.carb", &T::carb), field("activity.step", &T::steps), field("bodyvalue.weight", &T::weight),
      field("water", &T::water));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::UserGoals);

template <>
struct halvo::json::Record<halvo::yazio::Goals> {
  using T = halvo::yazio::Goals;
  static constexpr std::string_view name = "Goals";
  static constexpr auto fields = std::make_tuple(
      field("energy.energy", &T::energy), field("water", &T::water), field("activity.step", &T::steps),
      field("nutrient.protein", &T::protein), field("nutrient.fat", &T::fat), field("nutrient.carb", &T::carb),
      field("bodyvalue.weight", &T::weight));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::Goals);

template <>
struct halvo::json::Record<halvo::yazio::User> {
  using T = halvo::yazio::User;
  static constexpr std::string_view name = "User";
  static constexpr auto fields =
      std::make_tuple(field("start_weight", &T::start_weight), field("current_weight", &T::current_weight),
                      field("goal", &T::goal), field("sex", &T::sex));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::User);
