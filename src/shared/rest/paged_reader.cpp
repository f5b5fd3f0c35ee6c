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

namespace {

enum class Taken { more, end };

// The read so far, and where the next page starts.
class Reader {
 public:
  explicit Reader(long page_size) : page_size_(page_size) {}

  long start() const { return start_; }
  // The rows a page holds as the service pages them (its own cap may lie below the page
  // size), known once the first page came; 0 before.
  long step() const { return step_; }
  // The total the service named, when it named one in a range of the rows it sent.
  std::optional<long> total() const { return ranged_ ? total_ : std::nullopt; }
  PagedRead take_read() { return std::move(read_); }

  // The answer to the page from start(): its rows are added and start() moves past them, or
  // the list has ended, or the answer ends the read with an error.
  std::expected<Taken, PageError> take(Result<http::Response> response) {
    const long start = start_;
    const long last = start + page_size_ - 1;
    if (!response) return std::unexpected(unanswered(std::move(response).error()));
    // Past the last row the service may answer that the range cannot be served.
    if (start > 0 && response->status == 416) return Taken::end;
    if (!response->success()) {
      Error refused(http::status_error_kind(response->status), response->status_text());
      return std::unexpected(PageError{std::move(refused), std::move(*response)});
    }
    std::string body = response->text();
    auto rows = json::parse(body);
    if (!rows || !rows->is_array()) {
      if (start == 0) {
        read_.last_status = response->status;
        read_.not_rows = std::move(body);
        return Taken::end;
      }
      std::string why = rows ? "expected an array of rows, got " + json::describe(*rows) : rows.error().text();
      return std::unexpected(PageError{Error(ErrorKind::InvalidData, std::move(why)), std::move(*response)});
    }
    const auto count = static_cast<long>(rows->size());
    if (count == 0) {
      if (start == 0) {
        read_.last_status = response->status;
        read_.pages.push_back(std::move(body));  // an empty list, as the service wrote it
      }
      return Taken::end;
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
    // A total below the rows sent: the service contradicts itself, and either figure may be
    // the wrong one.
    if (range.total && start + count > *range.total) {
      return std::unexpected(stopped(
          fmt::format("Paging stopped: asked for rows {}-{}, the service sent rows {}-{} of a list it named {} rows long",
                      start, last, start, start + count - 1, *range.total)));
    }
    // Without a range to go by, the same body again is a service that ignored the Range.
    if (!range.first && start > 0 && body == previous_) {
      return std::unexpected(stopped(
          fmt::format("Paging stopped: asked for rows {}-{}, the service answered the previous page again "
                      "(Range ignored)",
                      start, last)));
    }
    read_.last_status = response->status;
    read_.rows += count;
    read_.pages.push_back(body);
    if (step_ == 0) step_ = count;
    start_ += count;  // where the service's range ended
    if (range.total) {
      total_ = range.total;  // as counted with the first page, or named later
      ranged_ = ranged_ || range.first.has_value();
    }
    if (total_ && start_ >= *total_) return Taken::end;
    previous_ = std::move(body);
    return Taken::more;
  }

 private:
  long page_size_;
  PagedRead read_;
  std::string previous_;
  std::optional<long> total_;
  bool ranged_ = false;
  long start_ = 0;
  long step_ = 0;
};

}  // namespace

std::expected<PagedRead, PageError> read_pages(const RestClient& client, const PageRequest& request,
                                               const PageLimits& limits) {
  Reader reader(limits.page_size);
  const auto within = [&](long first) { return limits.last_offset < 0 || first <= limits.last_offset; };
  for (long sent = 0;;) {
    if (!within(reader.start())) break;
    if (sent >= limits.max_pages) {
      return std::unexpected(stopped(
          fmt::format("Paging stopped: more than {} pages of {} rows", limits.max_pages, limits.page_size)));
    }
    // Once the service has named the total, the pages up to it are asked together, as many at
    // once as the limits allow, each for its own range: where each starts follows from the rows
    // a page holds. They are taken in order; a page that ends elsewhere than its plan said
    // leaves the pages after it unread, and the next round asks from where it ended.
    std::vector<long> starts{reader.start()};
    if (const auto total = reader.total(); total && reader.step() > 0) {
      for (long first = reader.start() + reader.step();
           first < *total && within(first) && static_cast<long>(starts.size()) < limits.at_once &&
           sent + static_cast<long>(starts.size()) < limits.max_pages;
           first += reader.step())
        starts.push_back(first);
    }
    std::vector<http::Request> requests;
    requests.reserve(starts.size());
    for (long first : starts) {
      requests.push_back(request(first, first + limits.page_size - 1));
      if (first == 0) ask_total(requests.back());
    }
    sent += static_cast<long>(starts.size());
    std::vector<Result<http::Response>> responses;
    if (requests.size() == 1)
      responses.push_back(client.send(requests.front()));
    else
      responses = client.http().send_all(requests);
    for (std::size_t i = 0; i < starts.size() && starts[i] == reader.start(); ++i) {
      auto taken = reader.take(std::move(responses[i]));
      if (!taken) return std::unexpected(std::move(taken).error());
      if (*taken == Taken::end) return reader.take_read();
    }
  }
  return reader.take_read();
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
