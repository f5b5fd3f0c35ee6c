/*
 * Describes a product and its nutrient table as plain structs and binds each member to its JSON
 * key. Product holds Nutrients and a list of Serving by value, which is why Nutrients stands first
 * and Serving comes from consumed_records.h. Since everything is optional, a reader of the energy
 * has two checks to make: that `nutrients` is there, then that `energy` inside it is there.
 */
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

// Members run in the same order as the key list below: energy, then the mineral, nutrient and
// vitamin groups. Each is a separate optional, so an unknown amount stays distinct from a stated
// 0.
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
  // Absent as a whole when the answer has no table; a table that is present may still lack any
  // single value.
  std::optional<Nutrients> nutrients;
  std::optional<std::string> updated_at;
  std::optional<std::vector<Serving>> servings;
  std::optional<std::string> base_unit;
  std::optional<std::vector<std::string>> eans;
  std::optional<std::string> language;
  std::optional<std::vector<std::string>> countries;
};

}  // namespace halvo::yazio

// The dotted keys cannot be C++ member names, so each is paired with its member by hand. A wrong
// pair still compiles because all the members share one type: "vitamin.b12" must go to
// vitamin_b12, not vitamin_b1.
HALVO_JSON_EXTERN_RECORD_OF(
    halvo::yazio, Nutrients, field("energy.energy", &C::energy), field("mineral.calcium", &C::calcium),
    field("mineral.chlorine", &C::chlorine), field("mineral.copper", &C::copper),
    field("mineral.fluorine", &C::fluorine), field("mineral.iron", &C::iron), field("mineral.magnesium", &C::magnesium),
    field("mineral.manganese", &C::manganese), field("mineral.phosphorus", &C::phosphorus),
    field("mineral.potassium", &C::potassium), field("mineral.sulfur", &C::sulfur), field("mineral.zinc", &C::zinc),
    field("nutrient.carb", &C::carb), field("nutrient.dietaryfiber", &C::dietaryfiber), field("nutrient.fat", &C::fat),
    field("nutrient.protein", &C::protein), field("nutrient.sugar", &C::sugar), field("vitamin.a", &C::vitamin_a),
    field("vitamin.b1", &C::vitamin_b1), field("vitamin.b12", &C::vitamin_b12), field("vitamin.b2", &C::vitamin_b2),
    field("vitamin.b6", &C::vitamin_b6), field("vitamin.d", &C::vitamin_d), field("vitamin.e", &C::vitamin_e));

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, Product,
                            HALVO_FIELDS(id, name, is_verified, is_private, is_deleted, has_ean, category, producer,
                                         nutrients, updated_at, servings, base_unit, eans, language, countries));
