#pragma once
// The answer of the product endpoint: one product, every member optional (a
// missing key and null both leave it absent). Only `name` and the energy of
// `nutrients` are used by the commands.
#include <optional>
#include <string>
#include <vector>

#include "domains/health/yazio/types/consumed_records.h"
#include "support/json/json.h"
#include "support/json/uuid_codec.h"

namespace halvo::yazio {

struct Nutrients {
  std::optional<double> energy, calcium, chlorine, copper, fluorine, iron, magnesium, manganese, phosphorus,
      potassium, sulfur, zinc, carb, dietaryfiber, fat, protein, sugar, vitamin_a, vitamin_b1, vitamin_b12,
      vitamin_b2, vitamin_b6, vitamin_d, vitamin_e;
};

struct Product {
  std::optional<uuid::Uuid> id;
  std::optional<std::string> name;
  std::optional<bool> is_verified;
  std::optional<bool> is_private;
  std::optional<bool> is_deleted;
  std::optional<bool> has_ean;
  std::optional<std::string> category;
  std::optional<std::string> producer;
  std::optional<Nutrients> nutrients;
  std::optional<std::string> updated_at;
  std::optional<std::vector<Serving>> servings;
  std::optional<std::string> base_unit;
  std::optional<std::vector<std::string>> eans;
  std::optional<std::string> language;
  std::optional<std::vector<std::string>> countries;
};

}  // namespace halvo::yazio

template <>
struct halvo::json::Record<halvo::yazio::Nutrients> {
  using T = halvo::yazio::Nutrients;
  static constexpr std::string_view name = "Nutrients";
  static constexpr auto fields = std::make_tuple(
      field("energy.energy", &T::energy), field("mineral.calcium", &T::calcium),
      field("mineral.chlorine", &T::chlorine), field("mineral.copper", &T::copper),
      field("mineral.fluorine", &T::fluorine), field("mineral.iron", &T::iron),
      field("mineral.magnesium", &T::magnesium), field("mineral.manganese", &T::manganese),
      field("mineral.phosphorus", &T::phosphorus), field("mineral.potassium", &T::potassium),
      field("mineral.sulfur", &T::sulfur), field("mineral.zinc", &T::zinc), field("nutrient.carb", &T::carb),
      field("nutrient.dietaryfiber", &T::dietaryfiber), field("nutrient.fat", &T::fat),
      field("nutrient.protein", &T::protein), field("nutrient.sugar", &T::sugar), field("vitamin.a", &T::vitamin_a),
      field("vitamin.b1", &T::vitamin_b1), field("vitamin.b12", &T::vitamin_b12), field("vitamin.b2", &T::vitamin_b2),
      field("vitamin.b6", &T::vitamin_b6), field("vitamin.d", &T::vitamin_d), field("vitamin.e", &T::vitamin_e));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::Nutrients);

template <>
struct halvo::json::Record<halvo::yazio::Product> {
  using T = halvo::yazio::Product;
  static constexpr std::string_view name = "Product";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("name", &T::name), field("is_verified", &T::is_verified),
      field("is_private", &T::is_private), field("is_deleted", &T::is_deleted), field("has_ean", &T::has_ean),
      field("category", &T::category), field("producer", &T::producer), field("nutrients", &T::nutrients),
      field("updated_at", &T::updated_at), field("servings", &T::servings), field("base_unit", &T::base_unit),
      field("eans", &T::eans), field("language", &T::language), field("countries", &T::countries));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::Product);
