#pragma once
// A listing served the way the hosted REST interface pages it, for an
// HttpServer handler: the Range asked for, cut to the service's row cap
// ("Max rows"), answered with Content-Range "<first>-<last>/*" (or "/<total>"
// where the service names it, with 206 for a part of the rows), and past the
// last row either an empty page ("*/*") or 416 with the service's error body.
//
//   std::vector<std::string> rows = ...;              // JSON texts of the rows, in order
//   server.on("GET", "/rest/v1/t", halvo::test::paged_listing(rows, {.cap = 500}));
#include <string>
#include <vector>

#include "testkit/http_server.h"

namespace halvo::test {

struct ListingRules {
  long cap = 1000;           // the most rows one answer holds
  bool names_total = false;  // Content-Range ends in the total (as with Prefer: count=exact)
  bool counts_when_asked = false;  // names the total when the request prefers count=exact
  bool refuses_past_end = false;  // 416 for a range past the last row, else an empty page
  // A request from this row on is answered with the previous answer again; -1: never.
  long repeats_from = -1;
};

Handler paged_listing(std::vector<std::string> rows, ListingRules rules = {});

// The Range header of every request the server got: the first as it came, the others in the
// order of the rows they ask for (a reader asks the pages after the first together once it
// knows the total, so they arrive in any order).
std::vector<std::string> ranges_asked(const HttpServer& server);

// The ways the documented service ends a list of kCappedRows rows behind a cap
// of 500 rows an answer, for tables of cases over the commands that read lists.
inline constexpr long kCappedRows = 1200;
struct CappedListing {
  std::string name;
  ListingRules rules;
  std::size_t requests;  // a reader of 1000-row pages needs
};
std::vector<CappedListing> capped_listings();

}  // namespace halvo::test
