#include <fmt/format.h>

#include "domains/productivity/timehalvo/time_tracking/command.h"
#include "domains/productivity/timehalvo/time_tracking/session_rest.h"

namespace halvo::tracking {
namespace {

// The text between the outer brackets of a JSON array text.
std::string_view elements_of(std::string_view array_text) {
  const auto open = array_text.find('[');
  const auto close = array_text.rfind(']');
  return array_text.substr(open + 1, close - open - 1);
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

Result<std::string> fetch_tracking_sessions() {
  const auto at = origin("fetch_tracking_sessions");
  log::info(kLogDomain, at, "Fetching tracking sessions from Supabase");
  auto client = session_client();
  if (!client) return fail(std::move(client.error()));
  // A fixed order keeps the pages apart; the service caps rows per request, so the list is read
  // page by page until a page comes back short.
  const std::string path = std::string(kTablePath) + "?select=*&order=created_at.asc,id.asc";
  log::info(kLogDomain, at,
            fmt::format("Supabase config loaded, preparing request - URL: {}, Has Key: {}", client->base() + path,
                        has_key(*client)));

  std::string first_body;
  std::vector<std::string> pages;  // element texts of every page with rows
  int last_status = 0;
  for (long start = 0;; start += kSessionPageSize) {
    auto request = client->get(path);
    request.header("Accept", "application/json");
    request.header("Range-Unit", "items");
    request.header("Range", fmt::format("{}-{}", start, start + kSessionPageSize - 1));
    auto response = client->send(request);
    if (!response) {
      log::error(kLogDomain, at, fmt::format("Request failed - Error: {}", response.error()));
      return fail(std::move(response.error()));
    }
    // Past the last row some services answer that the range cannot be served.
    if (start > 0 && response->status == 416) break;
    if (!response->success()) {
      const std::string body = response->text();
      log::error(kLogDomain, at, fmt::format("Supabase error response - Status: {}, Body: {}", response->status, body));
      return fail(rest::supabase_error_text(*response));
    }
    last_status = response->status;
    std::string body = response->text();
    auto rows = json::parse(body);
    if (!rows || !rows->is_array()) {
      // Not a list of rows: the first answer is handed on as the service gave it.
      if (start == 0) {
        first_body = std::move(body);
        break;
      }
      const std::string why = rows ? "expected an array of rows, got " + json::describe(*rows) : rows.error();
      log::error(kLogDomain, at, fmt::format("Request failed - Error: {}", why));
      return fail("Failed to parse response: " + why);
    }
    const auto count = static_cast<long>(rows->size());
    if (start == 0) first_body = body;
    if (count > 0) pages.emplace_back(elements_of(body));
    if (count < kSessionPageSize) break;
  }

  std::string answer;
  if (pages.size() <= 1) {
    answer = std::move(first_body);  // one page: the body exactly as the service wrote it
  } else {
    answer = "[";
    bool any = false;
    for (const auto& p : pages) {
      if (blank(p)) continue;
      if (any) answer += ',';
      answer += p;
      any = true;
    }
    answer += ']';
  }
  log::info(kLogDomain, at,
            fmt::format("Sessions fetched successfully - Status: {}, Body Length: {}", last_status, answer.size()));
  return answer;
}

}  // namespace halvo::tracking
