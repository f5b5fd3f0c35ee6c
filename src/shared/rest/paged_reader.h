#pragma once
// Reads every row of a REST listing page by page with Range headers, and
// stops for sure: at the total the service's Content-Range gives, at a short
// or empty page, or at 416 past the first page. A service that does not
// follow the Range asked for (answers another range, or the same page again)
// ends the read with an error instead of paging forever.
//
//   auto read = rest::read_pages(client, [&](long first, long last) {
//     auto r = client.get(path);
//     r.header("Range", fmt::format("{}-{}", first, last));
//     return r;
//   }, 1000);
//   if (!read) ... read.error().kind / .text / .response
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

struct PageError {
  enum class Kind {
    transport,    // no answer: `text` is the HTTP client's error
    status,       // a status outside 200..299: `response` holds it
    not_rows,     // a later page was no JSON array: `text` says what it was
    no_progress,  // the service ignored the Range asked for: `text` says how
  };
  Kind kind;
  std::string text;
  std::optional<http::Response> response;
};

using PageRequest = std::function<http::Request(long first, long last)>;

// Pages of `page_size` rows from 0 on; at most `max_pages` requests.
std::expected<PagedRead, PageError> read_pages(const RestClient& client, const PageRequest& request, long page_size,
                                               long max_pages = 100000);

}  // namespace halvo::rest
