#pragma once
// Statements sent to the server together, in one round trip, each with its
// own result in the order they were added. The server runs them in that
// order, as if they had been sent one after another; only the waiting for
// each answer before sending the next is saved.
//
//   db::Batch batch;
//   for (const auto& m : list) batch.add(kUpsertSql, params_of(m));
//   auto results = pool->run(batch);            // one round trip
//   if (!results) return fail(results.error());  // no connection
//   for (const auto& r : *results) if (!r) ...  // each statement's rows or error
//
// Where a batch runs (shared/db/pool.h):
//   Pool::run              each statement on its own: outside a transaction it
//                          is its own implicit transaction (with the session
//                          settings), and one that fails fails alone;
//   Pool::run_in_turn      each statement its own transaction, committed in
//                          turn: the first that fails ends the batch, the
//                          ones before it stay stored;
//   Transaction::run       inside the transaction: after a failed statement the
//                          rest are not run (kNotRunText, of kind
//                          Cancelled) and the transaction can only be
//                          rolled back;
//   Pool::begin_with       BEGIN and the statements; Transaction::commit_after
//                          the statements and COMMIT: one round trip each.
// A statement that needs the result of another does not belong in the same
// batch. Answers are taken once everything is sent, so a batch is for
// statements with small answers (a large result goes through query or visit).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/db/rows.h"
#include "support/result.h"

namespace halvo::db {

// The error of a statement that was not run because one before it in the
// same transaction failed.
extern const char* const kNotRunText;

struct Statement {
  std::string sql;
  Params params;
};

class Batch {
 public:
  // Adds a statement; returns its place among the results.
  std::size_t add(std::string_view sql, Params params = {}) {
    Statement& s = statements_.emplace_back();
    s.sql.assign(sql.data(), sql.size());
    s.params = std::move(params);
    return statements_.size() - 1;
  }
  std::size_t size() const { return statements_.size(); }
  bool empty() const { return statements_.empty(); }
  const std::vector<Statement>& statements() const { return statements_; }

  // Marks each statement as one that leaves the same rows when it runs a
  // second time (an upsert of given values, a read): Pool::run then sends
  // again, on another connection, the statements that got no answer because
  // their connection broke.
  Batch& repeatable() {
    repeatable_ = true;
    return *this;
  }
  bool is_repeatable() const { return repeatable_; }

 private:
  std::vector<Statement> statements_;
  bool repeatable_ = false;
};

// Each statement's rows (with `affected`) or its error text, as Pool::query
// would give it, in the batch's order.
using BatchResults = std::vector<Result<Rows>>;

// A statement's result read as Pool::query_one and Pool::query_opt read theirs:
// its first row (none: kNoRowsText), or its first row if any; its error as it is.
inline Result<Row> first_row(Result<Rows> result) {
  if (!result) return fail(std::move(result.error()));
  if (result->rows.empty()) return fail(kNoRowsText);
  return std::move(result->rows.front());
}
inline Result<std::optional<Row>> first_row_if_any(Result<Rows> result) {
  if (!result) return fail(std::move(result.error()));
  if (result->rows.empty()) return std::optional<Row>();
  return std::optional<Row>(std::move(result->rows.front()));
}

}  // namespace halvo::db
