/*
 * Affirmations are read and changed through REST requests on one table: each function builds a
 * path, sends it with the client and turns the answer into a value or an error.
 */
#include "domains/productivity/lumen_day/backend/affirmation_rows.h"

#include <fmt/format.h>

#include "support/result.h"

namespace halvo::lumen_day {
namespace {

constexpr std::string_view kTable = "/affirmations";

// An id of 7 gives "/affirmations?id=eq.7"; encoding keeps a character such as & from ending the
// filter.
std::string by_id(std::string_view id) { return fmt::format("{}?id=eq.{}", kTable, rest::path_segment(id)); }

}  // namespace

Result<std::vector<Affirmation>> fetch_affirmations(const SupabaseClient& client, AffirmationType type) {
  HALVO_ASSIGN_OR_RETURN(auto text, read_all_rows(
      client, fmt::format("{}?affirmation_type=eq.{}&is_active=eq.true", kTable, affirmation_type_text(type)),
      "Failed to get affirmations: "));
  auto rows = json::from_text<std::vector<Affirmation>>(text);
  if (!rows) return fail(http::decode_error(rows.error()));
  return std::move(*rows);
}

Status post_affirmation(const SupabaseClient& client, const Affirmation& affirmation) {
  // A send that fails returns from here with its own error; only an answer with a failure status
  // gets the context text below.
  HALVO_ASSIGN_OR_RETURN(auto response, client.rest.send(client.rest.post(kTable, json::to_text(affirmation))));
  if (!response.success()) return fail(status_body_failure("Failed to save affirmation: ", response));
  return {};
}

Status patch_affirmation(const SupabaseClient& client, const Affirmation& affirmation) {
  return expect_success(client.rest.send(client.rest.patch(by_id(affirmation.id), json::to_text(affirmation))),
                 "Failed to update affirmation: ");
}

Status delete_affirmation_row(const SupabaseClient& client, std::string_view id) {
  return expect_success(client.rest.send(client.rest.del(by_id(id))), "Failed to delete affirmation: ");
}

}  // namespace halvo::lumen_day
