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

template <>
struct halvo::json::Record<halvo::yazio::UserConsumedItem> {
  using T = halvo::yazio::UserConsumedItem;
  static constexpr std::string_view name = "UserConsumedItem";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("date", &T::date), field("daytime", &T::daytime), field("type", &T::type),
      field("product_id", &T::product_id), field("amount", &T::amount), field("serving", &T::serving),
      field("serving_quantity", &T::serving_quantity));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::UserConsumedItem);

template <>
struct halvo::json::Record<halvo::yazio::UserConsumedItemsResponse> {
  using T = halvo::yazio::UserConsumedItemsResponse;
  static constexpr std::string_view name = "UserConsumedItemsResponse";
  static constexpr auto fields =
      std::make_tuple(field("products", &T::products), field("recipe_portions", &T::recipe_portions),
                      field("simple_products", &T::simple_products));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::UserConsumedItemsResponse);

template <>
struct halvo::json::Record<halvo::yazio::Serving> {
  using T = halvo::yazio::Serving;
  static constexpr std::string_view name = "Serving";
  static constexpr auto fields = std::make_tuple(field("serving", &T::serving), field("amount", &T::amount));
};
HALVO_JSON_EXTERN_RECORD(halvo::yazio::Serving);
