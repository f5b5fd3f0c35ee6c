#pragma once
// The answer of the consumed-items endpoint (what the user logged as eaten on
// one day) and a product's serving. Of the answer only `products` is used;
// `recipe_portions` and `simple_products` are held as they came.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"
#include "support/json/uuid_codec.h"
#include "support/uuid.h"

namespace halvo::yazio {

enum class Daytime { Breakfast, Lunch, Dinner, Snack };

struct UserConsumedItem {
  uuid::Uuid id;
  std::string date;
  Daytime daytime = Daytime::Breakfast;
  std::string type;
  uuid::Uuid product_id;
  std::optional<double> amount;  // null for some items logged by serving
  std::optional<std::string> serving;
  std::optional<double> serving_quantity;
};

struct UserConsumedItemsResponse {
  std::vector<UserConsumedItem> products;
  std::vector<json::Value> recipe_portions;
  std::vector<json::Value> simple_products;
};

struct Serving {
  std::string serving;
  double amount = 0;
};

}  // namespace halvo::yazio

template <>
struct halvo::json::EnumNames<halvo::yazio::Daytime> {
  using D = halvo::yazio::Daytime;
  static constexpr std::array<std::pair<D, std::string_view>, 4> values{
      {{D::Breakfast, "breakfast"}, {D::Lunch, "lunch"}, {D::Dinner, "dinner"}, {D::Snack, "snack"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, UserConsumedItem,
                            HALVO_FIELDS(id, date, daytime, type, product_id, amount, serving, serving_quantity));

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, UserConsumedItemsResponse,
                            HALVO_FIELDS(products, recipe_portions, simple_products));

HALVO_JSON_EXTERN_RECORD_OF(halvo::yazio, Serving, HALVO_FIELDS(serving, amount));
