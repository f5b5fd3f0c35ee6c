#include "domains/productivity/timehalvo/dashboard/activity_pages.h"

#include <fmt/format.h>

#include "platform/env/env.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::dashboard {
namespace {

// A variable of the environment; unset or not valid UTF-8 reads as empty.
std::string env_text(std::string_view name) {
  auto v = env::get(name);
  if (!v || !text::is_valid_utf8(*v)) return {};
  return std::move(*v);
}

}  // namespace

rest::RestClient table_client() { return rest::RestClient(env_text("SUPABASE_URL"), env_text("SUPABASE_KEY")); }

Result<std::vector<time_tracking::Activity>> fetch_activity_pages(const rest::RestClient& client,
                                                             std::string_view path_and_query,
                                                             const PageRules& rules) {
  std::vector<time_tracking::Activity> rows;
  std::string previous_body;
  for (long offset = 0;; offset += rules.page_size) {
    auto request = client.get(path_and_query);
    request.header("Range", fmt::format("{}-{}", offset, offset + rules.page_size - 1));
    auto response = client.send(request);
    if (!response) return fail("Fehler bei der Anfrage: " + response.error());
    if (offset > 0 && response->status == 416) break;  // past the last row
    if (!response->success()) {
      std::string why = "Fehlerhafte Antwort von Supabase: " + response->status_text();
      if (rules.status_with_body) why += " - " + text::quoted_start(response->text());
      return fail(std::move(why));
    }
    if (offset > 0 && response->body == previous_body) break;  // the range was not served
    auto page = time_tracking::read_activity_list(response->text());
    if (!page) return fail("Fehler beim Parsen der Aktivitäten: " + page.error());
    const auto count = static_cast<long>(page->size());
    rows.insert(rows.end(), std::make_move_iterator(page->begin()), std::make_move_iterator(page->end()));
    if (count != rules.page_size) break;
    if (rules.max_offset >= 0 && offset + rules.page_size > rules.max_offset) break;
    previous_body = std::move(response->body);
  }
  return rows;
}

}  // namespace halvo::dashboard
