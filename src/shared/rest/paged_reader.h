#pragma once
// Reads every row of a REST listing page by page with Range headers, to the
// end the service itself marks. A hosted service may answer fewer rows than
// asked for (its own row cap, "Max rows", can lie below the page size), and
// says which ones in Content-Range ("0-499/*", or "0-499/1200" with a total):
// the next page starts where that range ended, so a short page is no end.
// The first page asks for the total ("Prefer: count=exact", counted once by
// the service), so a list that page holds whole costs one request. Once the
// service has named the total, the remaining pages are asked together, a
// bounded number at once (PageLimits::at_once), each for its own range, and
// taken in order: the rows come in the list's order, and the first page in
// that order that fails fails the read as it would one page after another.
// A listing ends at an empty page, at 416 past the first page, or when the
// total the service named is reached; never at a page shorter than asked for
// (without Content-Range the next page starts after the rows sent). Whatever
// else the service answers (another range than asked for, the same page
// again, a range that does not match the rows sent, a total below the rows
// sent) ends the read with an error: a list is never handed on as whole when
// rows may be missing.
//
//   auto read = rest::read_pages(client, rest::ranged_get(client, path), {.page_size = 1000});
//   if (!read) ... read.error().kind() / .text() / .response
//   read->rows_text()   // the rows of every page as one JSON array text
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/http.h"
#include "shared/rest/rest_client.h"

namespace halvo::rest {

struct PagedRead {
  std::vector<std::string> pages;  // every page with rows, as the service wrote it
  // The first answer when it was a success but no JSON array: handed on as it came.
  std::optional<std::string> not_rows;
  int last_status = 0;  // of the last page with rows (or of the first answer)
  long rows = 0;

  // One page: its body exactly as sent; several: their elements in one array;
  // none: "[]". The first answer when it held no array.
  std::string rows_text() const;
};

// A read that ended without the whole list: what went wrong, and the
// service's answer where the callers word their texts from it.
//   no answer: the HTTP client's error, Unavailable (TimedOut when the
//     client says so); no response
//   a status outside 200..299: of the status's kind (http::status_error_kind:
//     404 NotFound, 401 PermissionDenied, 503 Unavailable ...), its text the
//     status line; `response` holds it
//   a later page that was no JSON array: InvalidData, the text says what it
//     was; `response` holds it
//   the service did not page as asked: InvalidData, the text says how; no response
// Passed on as an Error it is `error`.
struct PageError {
  Error error;
  std::optional<http::Response> response;

  ErrorKind kind() const { return error.kind(); }
  const std::string& text() const { return error.text(); }
  // The service answered with a status outside 200..299 (`response`).
  bool failed_status() const { return response && !response->success(); }
  // A later page came with a success status but held no rows (`response`).
  bool not_rows() const { return response && response->success(); }
  operator Error() const { return error; }  // NOLINT(google-explicit-constructor)
};

// The request of the page of rows first..last.
using PageRequest = std::function<http::Request(long first, long last)>;

struct PageLimits {
  long page_size = 1000;  // rows asked for per request
  // No page is asked for whose first row lies past this offset; the rows read
  // up to there are the answer. Negative: no such bound.
  long last_offset = -1;
  // More requests than this end the read with an error.
  long max_pages = 100000;
  // Pages asked at once once the total is known: as many as the HTTP client
  // keeps connections for one host (bench/jobs/hosted_road.sh measures it).
  long at_once = 16;
};

std::expected<PagedRead, PageError> read_pages(const RestClient& client, const PageRequest& request,
                                               const PageLimits& limits);
// Pages of `page_size` rows from 0 on; at most `max_pages` requests.
std::expected<PagedRead, PageError> read_pages(const RestClient& client, const PageRequest& request, long page_size,
                                               long max_pages = 100000);

// GET of `path_and_query` with "Range: <first>-<last>" after the client's
// own headers and the `extra` ones. Holds `client` by reference.
PageRequest ranged_get(const RestClient& client, std::string path_and_query,
                       std::vector<std::pair<std::string, std::string>> extra = {});

}  // namespace halvo::rest
