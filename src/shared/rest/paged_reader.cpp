#include "shared/rest/paged_reader.h"

#include <fmt/format.h>

#include <strings.h>

#include <charconv>

#include "support/json/json.h"

namespace halvo::rest {
namespace {

// The text between the outer brackets of a JSON array text.
std::string_view elements_of(std::string_view array_text) {
  const auto open = array_text.find('[');
  const auto close = array_text.rfind(']');
  return array_text.substr(open + 1, close - open - 1);
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::optional<long> number(std::string_view s) {
  long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// "first-last/total" of Content-Range ("*/total" for no rows; total "*" when unknown).
struct ContentRange {
  std::optional<long> first;
  std::optional<long> last;
  std::optional<long> total;
};

ContentRange content_range(const http::Response& response) {
  ContentRange out;
  auto value = response.header("Content-Range");
  if (!value) return out;
  std::string_view v = *value;
  if (v.rfind("items ", 0) == 0) v.remove_prefix(6);
  const auto slash = v.find('/');
  if (slash == std::string_view::npos) return out;
  out.total = number(v.substr(slash + 1));
  const std::string_view span = v.substr(0, slash);
  const auto dash = span.find('-');
  if (dash != std::string_view::npos) {
    out.first = number(span.substr(0, dash));
    out.last = number(span.substr(dash + 1));
  }
  return out;
}

// The first page asks for the total of the list too, so a list that page
// holds whole ends with it. Only an exact count can end a list (an estimate
// may fall short of the rows there are); the service counts the rows the
// filter selects once, with the first page, never with the later ones.
void ask_total(http::Request& request) {
  for (auto& [name, value] : request.headers) {
    if (strcasecmp(name.c_str(), "Prefer") != 0) continue;
    if (value.find("count=") == std::string::npos) value += ", count=exact";
    return;
  }
  request.header("Prefer", "count=exact");
}

PageError stopped(std::string text) { return PageError{Error(ErrorKind::InvalidData, std::move(text)), std::nullopt}; }

// No answer: the service was not reached, or not in time.
PageError unanswered(Error error) {
  if (!error.is(ErrorKind::TimedOut)) error = Error(ErrorKind::Unavailable, error.text());
  return PageError{std::move(error), std::nullopt};
}

}  // namespace

std::string PagedRead::rows_text() const {
  if (not_rows) return *not_rows;
  if (pages.empty()) return "[]";
  if (pages.size() == 1) return pages[0];
  std::string out = "[";
  bool any = false;
  for (const auto& p : pages) {
    const std::string_view elements = elements_of(p);
    if (blank(elements)) continue;
    if (any) out += ',';
    out += elements;
    any = true;
  }
  return out + "]";
}

std::expected<PagedRead, PageError> read_pages(const RestClient& client, const PageRequest& request,
                                               const PageLimits& limits) {
  PagedRead read;
  std::string previous;
  std::optional<long> total;
  const long page_size = limits.page_size;
  for (long page = 0, start = 0;; ++page) {
    if (limits.last_offset >= 0 && start > limits.last_offset) break;
    if (page >= limits.max_pages) {
      return std::unexpected(
          stopped(fmt::format("Paging stopped: more than {} pages of {} rows", limits.max_pages, page_size)));
    }
    const long last = start + page_size - 1;
    http::Request page_request = request(start, last);
    if (page == 0) ask_total(page_request);
    auto response = client.send(page_request);
    if (!response) return std::unexpected(unanswered(std::move(response).error()));
    // Past the last row the service may answer that the range cannot be served.
    if (start > 0 && response->status == 416) break;
    if (!response->success()) {
      Error refused(http::status_error_kind(response->status), response->status_text());
      return std::unexpected(PageError{std::move(refused), std::move(*response)});
    }
    std::string body = response->text();
    auto rows = json::parse(body);
    if (!rows || !rows->is_array()) {
      if (start == 0) {
        read.last_status = response->status;
        read.not_rows = std::move(body);
        break;
      }
      std::string why = rows ? "expected an array of rows, got " + json::describe(*rows) : rows.error();
      return std::unexpected(PageError{Error(ErrorKind::InvalidData, std::move(why)), std::move(*response)});
    }
    const auto count = static_cast<long>(rows->size());
    if (count == 0) {
      if (start == 0) {
        read.last_status = response->status;
        read.pages.push_back(std::move(body));  // an empty list, as the service wrote it
      }
      break;
    }
    const ContentRange range = content_range(*response);
    if (range.first && *range.first != start) {
      return std::unexpected(stopped(fmt::format(
          "Paging stopped: asked for rows {}-{}, the service answered rows from {} (Range ignored)", start, last,
          *range.first)));
    }
    if (range.first && range.last && *range.last - *range.first + 1 != count) {
      return std::unexpected(
          stopped(fmt::format("Paging stopped: asked for rows {}-{}, the service named rows {}-{} and sent {}", start,
                              last, *range.first, *range.last, count)));
    }
    // Without a range to go by, the same body again is a service that ignored the Range.
    if (!range.first && start > 0 && body == previous) {
      return std::unexpected(stopped(
          fmt::format("Paging stopped: asked for rows {}-{}, the service answered the previous page again "
                      "(Range ignored)",
                      start, last)));
    }
    read.last_status = response->status;
    read.rows += count;
    read.pages.push_back(body);
    start += count;  // where the service's range ended
    if (range.total) total = range.total;  // as counted with the first page, or named later
    if (total && start >= *total) break;
    previous = std::move(body);
  }
  return read;
}

std::expected<PagedRead, PageError> read_pages(const RestClient& client, const PageRequest& request, long page_size,
                                               long max_pages) {
  return read_pages(client, request, PageLimits{.page_size = page_size, .max_pages = max_pages});
}

PageRequest ranged_get(const RestClient& client, std::string path_and_query,
                       std::vector<std::pair<std::string, std::string>> extra) {
  return [&client, path = std::move(path_and_query), extra = std::move(extra)](long first, long last) {
    auto request = client.get(path);
    for (const auto& [name, value] : extra) request.header(name, value);
    request.header("Range", fmt::format("{}-{}", first, last));
    return request;
  };
}

}  // namespace halvo::rest
