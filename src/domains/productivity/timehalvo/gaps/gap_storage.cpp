/*
 * Plans the requested hours once more, writes the resulting sessions to the database and reports
 * what was stored. The pool is fetched first, then a process-wide flag is taken, then analysis and
 * plan are computed, and the rows are written last, so a failure before that point inserts
 * nothing. The answer is built after the inserts have succeeded.
 */
#include "domains/productivity/timehalvo/gaps/gap_storage.h"

#include <atomic>

#include "domains/productivity/timehalvo/gaps/capacity.h"
#include "support/json/numbers.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/uuid.h"

namespace halvo::gaps {
namespace {

// PostgreSQL's ids of the built-in types. Naming the timestamp type matters: AT TIME ZONE reads a
// timestamp without zone as UTC time, but would convert one with a zone the other way.
constexpr unsigned kTextOid = 25;
constexpr unsigned kTimestampOid = 1114;  // timestamp without time zone

std::atomic<bool> storing{false};

// Held while one plan is being stored.
class StoreGuard {
 public:
  // exchange returns the previous value, so of two calls racing here just one sees false and owns
  // the flag.
  StoreGuard() : owned_(!storing.exchange(true)) {}
  ~StoreGuard() {
    // A refused call must not clear the flag that the running one still holds.
    if (owned_) storing.store(false);
  }
  StoreGuard(const StoreGuard&) = delete;
  StoreGuard& operator=(const StoreGuard&) = delete;
  bool owned() const { return owned_; }

 private:
  bool owned_;
};

db::Param typed(std::string text, unsigned oid) {
  db::Param p(std::move(text));
  p.type_oid = oid;
  return p;
}

db::Params insert_params(const GapEntry& e) {
  // A fresh random id per call: storing the same plan twice adds new rows instead of colliding.
  return {typed(uuid::new_v4().to_string(), kTextOid),
          typed(e.workspace, kTextOid),
          typed(e.aspect, kTextOid),
          typed(time::format(e.start, "%Y-%m-%d %H:%M:%S"), kTimestampOid),
          typed(time::format(e.end, "%Y-%m-%d %H:%M:%S"), kTimestampOid),
          typed(e.notes.value_or(""), kTextOid)};
}

// Every insert in one round trip, each committed on its own before the next
// runs: the first that fails ends the storing, the rows before it stay.
Status store_entries(db::Pool& pool, const std::vector<GapEntry>& entries) {
  if (entries.empty()) return {};
  db::Batch inserts;
  for (const auto& e : entries) inserts.add(kInsertGapEntry, insert_params(e));
  auto done = pool.run_in_turn(inserts);
  // The batch as a whole can fail, and so can a single insert inside it; both get the same prefix.
  if (!done) return fail(done.error().context("Insert Fehler: "));
  for (const auto& inserted : *done)
    if (!inserted) return fail(inserted.error().context("Insert Fehler: "));
  return {};
}

}  // namespace

Result<json::Value> execute_tracking_gaps(const db::PoolCell& cell, const FillGapsRequest& request,
                                          const ShortfallSource& source) {
  auto pool = cell.get();
  if (!pool) return fail(pool.error().context("DB Pool Fehler: "));
  const StoreGuard guard;
  if (!guard.owned()) return fail(kPlanBeingStored);

  const GapPlanner planner;
  HALVO_ASSIGN_OR_RETURN(auto capacity, analyse_gap_capacity(planner, request, source));
  HALVO_ASSIGN_OR_RETURN(auto plan, distribute_gap_hours(planner, request, source));
  HALVO_TRY(store_entries(**pool, plan.entries));

  const double reduction = plan.efficiency_metrics.total_shortfall_reduction;
  json::Value summary = json::Value::object();
  summary["total_entries"] = plan.total_entries;
  summary["total_hours"] = number(plan.total_input_hours);
  summary["shortfall_reduction"] = number(reduction);

  json::Value o = json::Value::object();
  o["success"] = true;
  o["capacity_analysis"] = write_capacity_report(capacity);
  o["execution_summary"] = std::move(summary);
  o["message"] = "✅ " + std::to_string(plan.total_entries) + " intelligente Zeiteinträge gespeichert. " +
                 json::format_fixed(reduction, 1) + "h Shortfall reduziert.";
  return o;
}

}  // namespace halvo::gaps
