/*
 * Reads and writes the `rest_mode` column through the database pool, while the periods themselves
 * come over HTTP, page by page through OuraPages. The open day found first serves as the start of
 * the range to fetch, and the fetched list then goes unchanged into the upsert. Nothing is kept in
 * memory between the calls; the stored rows are the only state they share.
 */
#include "domains/health/oura/sync/rest_mode.h"

#include "domains/health/oura/sync/oura_api.h"
#include "platform/outside/outside.h"
#include "shared/db/pg_pool.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::oura {
namespace {

// A missing `end_time` and one set to null both give NULL here, so either counts as open. The
// first condition keeps out rows without a rest mode, for which the second would hold as well.
constexpr std::string_view kOpenRestModeSql = R"(
SELECT date
FROM   public.oura_data
WHERE  rest_mode IS NOT NULL
AND (rest_mode ->> 'end_time') IS NULL
ORDER  BY date DESC
LIMIT 1)";

constexpr std::string_view kRestModeUpsertSql = R"(
INSERT INTO public.oura_data (date, rest_mode, synced_at, day_finalized)
VALUES ($1, $2::jsonb, NOW(), FALSE)
ON CONFLICT (date) DO UPDATE
SET rest_mode   = EXCLUDED.rest_mode,
synced_at   = NOW(),
day_finalized = FALSE)";

}  // namespace

Result<std::optional<Date>> find_open_rest_mode_day(const db::PoolCell& cell) {
  HALVO_ASSIGN_OR_RETURN(auto pool, cell.get());
  HALVO_ASSIGN_OR_RETURN(auto row, pool->query_opt(kOpenRestModeSql));
  if (!row) return std::optional<Date>();
  HALVO_ASSIGN_OR_RETURN(auto text, row->text("date"));
  HALVO_ASSIGN_OR_RETURN(auto day, time::parse_date_strict(text));
  return std::optional<Date>(day);
}

Result<std::vector<json::Value>> fetch_rest_mode_periods(std::string_view token, Date first, Date last,
                                                         const Outside& outside) {
  OuraPages pages(
      oura_collection_request(outside, "rest_mode", token, time::format_date(first), time::format_date(last)));
  std::optional<http::Request> ask = pages.first_request();
  http::PacedClient oura = oura_client(outside);
  for (bool first_page = true; ask; first_page = false) {
    HALVO_ASSIGN_OR_RETURN(auto reply, oura.send(*ask));
    // A refused later page is an error, because returning the pages read so far would pass off a
    // partial list as the whole.
    if (!first_page && !reply.success()) return fail("Fehlerhafte Antwort: " + reply.status_text());
    auto doc = json::parse(reply.body);
    if (!doc) return fail(http::decode_error(doc.error()));
    // Has to come before take(), which answers the same document with an error instead of an empty
    // list.
    if (first_page && !OuraPages::is_page(*doc)) return std::vector<json::Value>();
    HALVO_ASSIGN_OR_RETURN(auto next, pages.take(std::move(*doc)));
    ask = std::move(next);
  }
  auto records = pages.take_records();
  return std::vector<json::Value>(std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
}

Status upsert_rest_mode_periods(const std::vector<json::Value>& periods, const db::PoolCell& cell) {
  HALVO_ASSIGN_OR_RETURN(auto pool, cell.get());
  for (const auto& period : periods) {
    const json::Value* start = period.is_object() && period.contains("start_day") ? &period["start_day"] : nullptr;
    if (!start || !start->is_string()) return fail("start_day missing");
    HALVO_ASSIGN_OR_RETURN(auto day, time::parse_date(start->get<std::string>(), "%Y-%m-%d"));
    // The period is stored whole, not just its dates. When two periods share a start day, the
    // later one in the list replaces the earlier.
    HALVO_TRY(pool->execute(kRestModeUpsertSql, {time::format_date(day), db::Param::json(period)}));
  }
  return {};
}

}  // namespace halvo::oura
