/*
 * Offers the roadmap tables to the front end as seven asynchronous commands. Each command builds
 * its own REST client, then either fetches rows page by page or sends one write. Fetched items
 * pass through the stored-row reader and leave in the front-end form, while module fetches answer
 * just the names. Errors carry a prefix telling which stage failed, and a successful write answers
 * without data.
 */
#include "domains/admin/roadmap/register.h"

#include <fmt/format.h>

#include "config/connection_store.h"
#include "config/workspace_tree.h"
#include "domains/admin/roadmap/roadmap_item.h"
#include "domains/admin/roadmap/stored_row.h"
#include "domains/admin/roadmap/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "shared/rest/paged_reader.h"
#include "shared/rest/rest_client.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::roadmap {
namespace {

constexpr std::string_view kModules = "/rest/v1/roadmap_modules";
constexpr std::string_view kItems = "/rest/v1/roadmap_items";
// Rows asked for per request: the most the hosted service hands out by default.
constexpr long kPageRows = 1000;

Result<rest::RestClient> client(const Outside& outside) {
  // A configuration that cannot be loaded ends the command before any request is sent.
  HALVO_ASSIGN_OR_RETURN(auto settings, config::load_supabase_config());
  return rest::RestClient(std::move(settings.url), std::move(settings.key), outside.http());
}

// "?column=eq.<value>", the value percent-encoded.
std::string equals_filter(std::string_view column, std::string_view value) {
  // Encoding keeps the value inside its filter: a raw "&" in a name would begin another query
  // parameter, whereas "a&b" is sent as "a%26b". The leading "?" means this can only be the first
  // parameter of a path.
  return "?" + std::string(column) + "=eq." + text::percent_encode(value);
}

constexpr std::string_view kSendFailed = "HTTP-Fehler: ";
constexpr std::string_view kFetchFailed = "Abruf fehlgeschlagen: ";

// The body of a fetch as a JSON array of any values.
Result<std::vector<json::Value>> rows_of(std::string_view body) {
  // Only the outer array is required here; the shape of each row is left to the caller.
  auto rows = json::from_text<std::vector<json::Value>>(body);
  if (!rows) return fail(http::decode_error(rows.error()).context("JSON-Parse-Fehler: "));
  return std::move(*rows);
}

// The rows of a fetch, every page of them: the service hands out only so many
// rows per request.
Result<std::vector<json::Value>> fetched_rows(const rest::RestClient& rest, std::string path) {
  // Pages are read in steps of kPageRows and come back joined, or as one error for the whole
  // fetch.
  auto read = rest::read_pages(rest, rest::ranged_get(rest, std::move(path)), kPageRows);
  if (!read) {
    const auto& e = read.error();
    // The order of these cases matters, as each one picks a different text. A failed status comes
    // first and shows the service's own answer body.
    if (e.failed_status()) return fail(e.kind(), std::string(kFetchFailed) + text::quoted_start(e.response->text()));
    if (e.not_rows()) {
      // The page is parsed again to obtain the exact parse error for the message. If it does parse
      // as an array, the reader's own text is used instead.
      auto page = rows_of(e.response->text());
      return fail(e.kind(), page ? "JSON-Parse-Fehler: " + e.text() : page.error().text());
    }
    // Remaining invalid data counts as a failed fetch; whatever is left after that is reported
    // with the HTTP prefix.
    if (e.kind() == ErrorKind::InvalidData) return fail(e.kind(), std::string(kFetchFailed) + e.text());
    return fail(e.kind(), std::string(kSendFailed) + e.text());
  }
  return rows_of(read->rows_text());
}

// A write whose answer body is read only on failure.
Result<std::string> write(const rest::RestClient& rest, const http::Request& request, std::string_view failed) {
  // Both prefixes go along, the shared one and the caller's, so the message can name the write
  // that failed.
  HALVO_TRY(rest.send_checked(request, kSendFailed, failed));
  return shell::answer();
}

Result<std::string> fetch_roadmap_modules(const Outside& outside, shell::App&) {
  HALVO_ASSIGN_OR_RETURN(auto rest, client(outside));
  // Asks for the name column alone, as nothing else of a module is answered.
  HALVO_ASSIGN_OR_RETURN(auto rows, fetched_rows(rest, fmt::format("{}?select=name", kModules)));
  return shell::answer(config::collect_name_fields(std::move(rows)));
}

Result<std::string> insert_roadmap_module(const Outside& outside, shell::App&, std::string name) {
  HALVO_ASSIGN_OR_RETURN(auto rest, client(outside));
  // The one-element vector makes the body an array holding one row, such as [{"name":"Core"}].
  std::vector<RoadmapModuleInsertRow> body{{std::move(name)}};
  return write(rest, rest.post(kModules, json::to_text(body)), "Insert fehlgeschlagen: ");
}

Result<std::string> delete_roadmap_module(const Outside& outside, shell::App&, std::string name) {
  HALVO_ASSIGN_OR_RETURN(auto rest, client(outside));
  // The filter is what confines the deletion to this name; the bare path addresses the whole
  // table.
  return write(rest, rest.del(std::string(kModules) + equals_filter("name", name)), "Löschen fehlgeschlagen: ");
}

Result<std::string> fetch_roadmap_items(const Outside& outside, shell::App&) {
  HALVO_ASSIGN_OR_RETURN(auto rest, client(outside));
  HALVO_ASSIGN_OR_RETURN(auto rows, fetched_rows(rest, std::string(kItems)));
  // An error from the row reader fails the whole fetch; no partial list is answered.
  HALVO_ASSIGN_OR_RETURN(auto items, parse_roadmap_item_rows(rows));
  return write_roadmap_items(items);
}

Result<std::string> insert_roadmap_item(const Outside& outside, shell::App&, RoadmapItem item) {
  HALVO_ASSIGN_OR_RETURN(auto rest, client(outside));
  // The brackets wrap the single row in an array, the same shape as a module insert. The item's
  // own id is part of the row.
  return write(rest, rest.post(kItems, "[" + insert_row_text(item) + "]"), "Insert fehlgeschlagen: ");
}

Result<std::string> update_roadmap_item(const Outside& outside, shell::App&, RoadmapItem item) {
  HALVO_ASSIGN_OR_RETURN(auto rest, client(outside));
  // The id travels only in this filter, because update_row_text leaves it out of the body.
  auto path = std::string(kItems) + equals_filter("id", item.id.to_string());
  return write(rest, rest.patch(path, update_row_text(item)), "Update fehlgeschlagen: ");
}

// The only command that checks a row was affected: the service answers the
// deleted rows, and none means the row is missing or refused to this key.
Result<std::string> delete_roadmap_item(const Outside& outside, shell::App&, std::string id) {
  HALVO_ASSIGN_OR_RETURN(auto rest, client(outside));
  auto request = rest.del(std::string(kItems) + equals_filter("id", id));
  // Without this header the service answers a deletion with no body, and the check for "[]" below
  // could not tell whether a row was hit.
  request.header("Prefer", "return=representation");
  HALVO_ASSIGN_OR_RETURN(auto response, rest.send_checked(request, kSendFailed, "Löschen fehlgeschlagen: "));
  const std::string body = response.text();
  // An empty array means that the request succeeded but deleted nothing. Trimming keeps
  // surrounding whitespace from hiding that.
  if (text::trim(body) == "[]") return fail("Kein Datensatz gefunden oder RLS verweigert");
  return shell::answer();
}

}  // namespace

void register_roadmap_commands(shell::Dispatcher& dispatcher, const Outside& outside) {
  shell::Room room(dispatcher, kRoadmap);
  // The listed names follow the order of the handler's parameters after `outside`, so a change to
  // a signature needs the same change here.
  room.async("fetch_roadmap_modules", shell::handle(outside, &fetch_roadmap_modules, {"app"}));
  room.async("insert_roadmap_module", shell::handle(outside, &insert_roadmap_module, {"app", "name"}));
  room.async("delete_roadmap_module", shell::handle(outside, &delete_roadmap_module, {"app", "name"}));
  room.async("fetch_roadmap_items", shell::handle(outside, &fetch_roadmap_items, {"app"}));
  room.async("insert_roadmap_item", shell::handle(outside, &insert_roadmap_item, {"app", "item"}));
  room.async("update_roadmap_item", shell::handle(outside, &update_roadmap_item, {"app", "item"}));
  room.async("delete_roadmap_item", shell::handle(outside, &delete_roadmap_item, {"app", "id"}));
}

}  // namespace halvo::roadmap
