/*
 * Serves a fixed list of JSON rows page by page and tells afterwards which ranges were asked for.
 * For each request the handler gives a repeated answer, a refusal, an empty page or a slice of the
 * rows, and keeps any reply that is not a repeat for later repeats. Requests share that state
 * under one mutex.
 */
#include "testkit/paged_listing.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "support/sync/mutex.h"

namespace halvo::test {
namespace {

struct Listing {
  std::vector<std::string> rows;
  ListingRules rules;
  sync::Mutex mutex;
  Reply previous HALVO_GUARDED_BY(mutex);
};

// "a-b" (or "a-") of a Range header; no header: every row.
std::pair<long, long> asked_range(const RecordedRequest& req) {
  std::string range = req.header("Range");
  if (range.rfind("items=", 0) == 0) range.erase(0, 6);
  if (range.empty()) return {0, -1};
  const auto dash = range.find('-');
  const long first = std::stol(range.substr(0, dash));
  const std::string rest = dash == std::string::npos ? "" : range.substr(dash + 1);
  // A last row of -1 means no upper end: "items=500-" gives {500, -1} and "0-999" gives {0, 999}.
  return {first, rest.empty() ? -1 : std::stol(rest)};
}

}  // namespace

Handler paged_listing(std::vector<std::string> rows, ListingRules rules) {
  // Copies of the handler share this one listing, and with it the previous reply.
  auto listing = std::make_shared<Listing>();
  listing->rows = std::move(rows);
  listing->rules = rules;
  return [listing](const RecordedRequest& req, Reply& reply) {
    sync::Lock lock(listing->mutex);
    const ListingRules& r = listing->rules;
    const auto [first, asked_last] = asked_range(req);
    const long total = static_cast<long>(listing->rows.size());
    const bool names_total =
        r.names_total || (r.counts_when_asked && req.header("Prefer").find("count=exact") != std::string::npos);
    const std::string total_text = names_total ? std::to_string(total) : "*";
    // Returns without storing, so further repeats give the same page, with its old Content-Range.
    if (r.repeats_from >= 0 && first >= r.repeats_from) {
      reply = listing->previous;
      return;
    }
    // A request from row 0 of an empty list is not refused; it gets the empty page below.
    if (first > 0 && first >= total && r.refuses_past_end) {
      reply.status = 416;
      reply.body = fmt::format(
          R"({{"code":"PGRST103","details":"An offset of {} was requested, but there are only {} rows.",)"
          R"("hint":null,"message":"Requested range not satisfiable"}})",
          first, total);
      reply.headers.emplace_back("Content-Range", "*/" + std::to_string(total));
    } else if (first >= total) {
      reply.body = "[]";
      reply.headers.emplace_back("Content-Range", "*/" + total_text);
    } else {
      long last = total - 1;
      if (asked_last >= 0) last = std::min(last, asked_last);
      // With 1200 rows and a cap of 500, 0-999 ends at 499, while 1000-1999 ends at 1199, the last
      // row.
      last = std::min(last, first + r.cap - 1);
      std::string body = "[";
      for (long i = first; i <= last; ++i) {
        if (i > first) body += ',';
        body += listing->rows[static_cast<std::size_t>(i)];
      }
      reply.body = body + "]";
      reply.status = names_total && last - first + 1 < total ? 206 : 200;
      reply.headers.emplace_back("Content-Range", fmt::format("{}-{}/{}", first, last, total_text));
    }
    listing->previous = reply;
  };
}

std::vector<std::string> ranges_asked(const HttpServer& server) {
  std::vector<std::pair<long, std::string>> later;
  std::vector<std::string> out;
  for (const auto& request : server.requests()) {
    std::string range = request.header("Range");
    if (out.empty()) {
      out.push_back(std::move(range));
      continue;
    }
    // A later request without a Range sorts as -1, ahead of those that name row 0.
    later.emplace_back(range.empty() ? -1 : asked_range(request).first, std::move(range));
  }
  // Stable, so requests from the same first row keep their order of arrival.
  std::stable_sort(later.begin(), later.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [first, range] : later) out.push_back(std::move(range));
  return out;
}

std::vector<CappedListing> capped_listings() {
  // Where the total is named, 1000-1199/1200 tells the reader it is done, which saves the fourth
  // request.
  return {
      {"an empty page past the end", {.cap = 500}, 4},  // 0-999, 500-1499, 1000-1999, 1200-2199
      {"the total named (206)", {.cap = 500, .names_total = true}, 3},
      {"416 past the end", {.cap = 500, .refuses_past_end = true}, 4},
  };
}

}  // namespace halvo::test
