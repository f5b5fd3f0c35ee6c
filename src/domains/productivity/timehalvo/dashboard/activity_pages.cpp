/*
 * Reads tracked rows over REST and joins them into one list of activities. The shared page reader
 * makes the requests; fetch_activity_pages then parses the page texts in order and puts a German
 * prefix before the text of a transport, status, paging or parsing failure.
 */
#include "domains/productivity/timehalvo/dashboard/activity_pages.h"

#include <fmt/format.h>

#include "platform/outside/outside.h"
#include "shared/rest/paged_reader.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::dashboard {
namespace {

// A setting; unset or not valid UTF-8 reads as empty.
std::string setting_text(const env::Settings& settings, std::string_view name) {
  auto v = settings.get(name);
  if (!v || !text::is_valid_utf8(*v)) return {};
  return std::move(*v);
}

}  // namespace

rest::RestClient table_client(const Outside& outside) {
  return rest::RestClient(setting_text(outside.setting(), "SUPABASE_URL"),
                          setting_text(outside.setting(), "SUPABASE_KEY"), outside.http());
}

Result<std::vector<time_tracking::Activity>> fetch_activity_pages(const rest::RestClient& client,
                                                                  std::string_view path_and_query,
                                                                  const PageRules& rules) {
  // With page_size 1000 and max_offset 2000, the last page asked for starts at offset 2000, as
  // 3000 would pass the limit.
  auto read = rest::read_pages(client, rest::ranged_get(client, std::string(path_and_query)),
                               rest::PageLimits{.page_size = rules.page_size, .last_offset = rules.max_offset});
  if (!read) {
    const auto& e = read.error();
    if (e.failed_status()) {
      std::string why = "Fehlerhafte Antwort von Supabase: " + e.response->status_text();
      if (rules.status_with_body) why += " - " + text::quoted_start(e.response->text());
      return fail(e.kind(), std::move(why));
    }
    // The activity reader goes over the refused text only for its error wording; if it accepts the
    // text, the page reader's wording is used.
    if (e.not_rows()) {
      auto page = time_tracking::read_activity_list(e.response->text());
      return fail(e.kind(), "Fehler beim Parsen der Aktivitäten: " + (page ? e.text() : page.error().text()));
    }
    // Tested after the status and not-rows cases, which have their own texts, so only other
    // invalid answers get this one.
    if (e.kind() == ErrorKind::InvalidData) return fail(e.kind(), "Fehlerhafte Antwort von Supabase: " + e.text());
    return fail(e.kind(), "Fehler bei der Anfrage: " + e.text());
  }
  if (read->not_rows) {
    auto page = time_tracking::read_activity_list(*read->not_rows);
    if (!page) return fail(page.error().context("Fehler beim Parsen der Aktivitäten: "));
    return page;
  }
  std::vector<time_tracking::Activity> rows;
  // One unreadable page fails the whole call, and the rows gathered before it are dropped.
  for (const auto& text : read->pages) {
    auto page = time_tracking::read_activity_list(text);
    if (!page) return fail(page.error().context("Fehler beim Parsen der Aktivitäten: "));
    rows.insert(rows.end(), std::make_move_iterator(page->begin()), std::make_move_iterator(page->end()));
  }
  return rows;
}

}  // namespace halvo::dashboard
