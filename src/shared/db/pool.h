#pragma once
// A pool of PostgreSQL connections on libpq. At most `max_connections` (5)
// connections are open; a caller waits up to `acquire_timeout` (30 s) for a
// free one, then fails with "pool timed out while waiting for an open
// connection". Statements always carry their values as bound parameters.
//
//   auto rows = pool->query("SELECT id, name FROM t WHERE kind = $1", {kind});
//   if (!rows) return fail(rows.error().context("Load error: "));
//   for (const auto& row : *rows) { auto name = row.text("name"); ... }
//
// Each pool statement borrows a connection for that statement only; a
// Transaction keeps one connection from begin() to commit() or rollback(), and
// a transaction dropped before commit() is rolled back. A connection that
// comes back broken is closed; one that comes back inside a transaction is
// rolled back first.
//
// Only live connections are handed out: an idle connection that the server
// has closed meanwhile (a restart, idle_session_timeout, a pooler) is noticed
// before use (its socket has something to read) and replaced by a fresh one,
// so a restarted server costs no failed call. A server that forgot the
// session without a word (the machine slept, a NAT or VPN dropped it) shows
// nothing on the socket: so a connection idle for longer than
// `idle_check_after` (idleness counted on the boot clock, which goes on
// through a suspend) is first checked with one empty round trip, and one
// that fails it is closed and another taken, before the statement goes out.
//
// Every statement has a time limit, on both sides: each transaction runs
// with statement_timeout (the server ends a statement that runs or waits too
// long, behind another session's lock for instance), and the pool waits for
// the server's answer only so long (a frozen server); a connection whose
// answer did not come is closed.
//
// The session settings (DateStyle, TimeZone, statement_timeout; see
// session_settings.h) are made inside each transaction, in the same round
// trip as its first statement: a statement outside a transaction goes out
// pipelined behind them and runs with them in one implicit transaction, and
// begin() sends them with its BEGIN. So they hold through a connection
// pooler in transaction or session mode, which hands each transaction to any
// free server session and keeps no settings made for the session. (A
// statement that cannot run in a pipeline, VACUUM or CREATE DATABASE, is
// therefore refused outside a transaction; nothing here sends one.)
//
// Error texts: server errors as "error returned from database: <message>",
// connection failures as libpq's message (never containing the password), a
// missing answer as "database did not answer within N s".
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/db/batch.h"
#include "shared/db/connect_options.h"
#include "shared/db/rows.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::time {
class Clock;
}

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace halvo::db {

// One row of a result being visited: views on the texts the driver holds,
// valid only while the visitor runs. Columns by place, in the statement's
// order.
class RowView {
 public:
  RowView(const PGresult* result, int row) : result_(result), row_(row) {}
  // The raw text form; nullopt for NULL or a place past the last column.
  std::optional<std::string_view> raw(std::size_t index) const;

 private:
  const PGresult* result_;
  int row_;
};

// How a batch's statements are grouped into units, each ended by its own
// Sync: a failed statement makes the server skip the rest of its unit only.
enum class BatchUnits {
  each,   // every statement a unit: outside a transaction its own implicit
          // transaction, with the session settings before it
  whole,  // all statements one unit: after a failed one the rest are not run
  in_turn,  // all statements one unit, each in its own transaction with the
            // session settings, committed before the next runs: after a failed
            // one the rest are not run, and those before it stay committed
            // (outside a transaction only)
};

// A batch's results, and where the connection broke: the statement whose
// answer was under way when it broke (it fails with the connection's text),
// when it broke; the statements after that one got no answer either.
struct BatchRun {
  BatchResults results;
  std::optional<std::size_t> broke_at;
};

class Connection {
 public:
  // Opens a connection; the error is libpq's message. `response_timeout`:
  // how long each statement waits for the server's answer (none: no limit).
  // `settings`: a statement without parameters run first in each transaction
  // (session_settings_sql), in the same round trip; none when empty.
  static Result<std::unique_ptr<Connection>> open(const ConnectOptions& options,
                                                  std::optional<std::chrono::milliseconds> response_timeout = {},
                                                  std::string settings = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Result<Rows> query(std::string_view sql, const Params& params = {});
  // The statement's rows handed to `each` in order, one at a time as they
  // arrive, without copying their texts (for results too large to keep
  // whole); the number of rows. The time limit holds for the whole
  // statement. A statement that fails after some rows came has handed those
  // over and fails with its error, so a caller keeps nothing it built.
  Result<std::size_t> visit(std::string_view sql, const Params& params, const std::function<void(const RowView&)>& each);
  // Runs one statement and gives the number of rows it touched.
  Result<long> execute(std::string_view sql, const Params& params = {});
  // The batch's statements in one round trip (see batch.h), one result each.
  // Outside a transaction the session settings go first in each unit. A
  // missing answer fails this and every later statement of the batch.
  BatchResults run(const Batch& batch, BatchUnits units = BatchUnits::each);
  // As run(), and where the connection broke, if it did.
  BatchRun run_batch(const Batch& batch, BatchUnits units = BatchUnits::each);
  // Exactly one row expected: none fails with kNoRowsText.
  Result<Row> query_one(std::string_view sql, const Params& params = {});
  Result<std::optional<Row>> query_opt(std::string_view sql, const Params& params = {});

  bool healthy() const;
  bool in_transaction() const;
  // healthy(), and nothing arrived while the connection was idle: a server
  // that ends a session says so (or just closes it) before anything is sent.
  bool usable();
  // One empty statement's round trip: the server still holds the session.
  // A failure, or no answer within `limit`, gives the connection up.
  Status check(std::chrono::milliseconds limit);
  // The server process of this session.
  int backend_pid() const;
  // When the connection last went idle, on the pool's idle clock.
  std::chrono::nanoseconds idle_since() const { return idle_since_; }
  void mark_idle(std::chrono::nanoseconds now) { idle_since_ = now; }

 private:
  Connection(PGconn* conn, std::optional<std::chrono::milliseconds> limit, std::string settings)
      : conn_(conn), limit_(limit), settings_(std::move(settings)) {}
  Result<Rows> run(std::string_view sql, const Params& params);
  PGconn* conn_;
  std::optional<std::chrono::milliseconds> limit_;
  std::string settings_;
  bool abandoned_ = false;  // its answer did not come in time: never used again
  std::chrono::nanoseconds idle_since_{0};
};

class Pool;

// A borrowed connection; goes back to its pool when dropped.
class Lease {
 public:
  Lease(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn);
  Lease(Lease&&) noexcept = default;
  Lease& operator=(Lease&&) noexcept = default;
  ~Lease();
  Connection* operator->() { return conn_.get(); }
  Connection& operator*() { return *conn_; }

 private:
  std::shared_ptr<Pool> pool_;
  std::unique_ptr<Connection> conn_;
};

class Transaction {
 public:
  explicit Transaction(Lease lease) : lease_(std::move(lease)) {}
  Transaction(Transaction&& other) noexcept : lease_(std::move(other.lease_)), done_(other.done_) {
    other.done_ = true;
  }
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();  // rolls back unless committed

  Result<Rows> query(std::string_view sql, const Params& params = {}) { return lease_->query(sql, params); }
  Result<long> execute(std::string_view sql, const Params& params = {}) { return lease_->execute(sql, params); }
  Result<Row> query_one(std::string_view sql, const Params& params = {}) { return lease_->query_one(sql, params); }
  Result<std::optional<Row>> query_opt(std::string_view sql, const Params& params = {}) {
    return lease_->query_opt(sql, params);
  }
  // The statements in one round trip; after a failed one the rest are not run
  // (kNotRunText) and the transaction is left to be rolled back.
  BatchResults run(const Batch& batch) { return lease_->run(batch, BatchUnits::whole); }
  // The statements and COMMIT in one round trip: one result per statement,
  // then the COMMIT's. After a failed statement neither the rest nor the
  // COMMIT run, and the transaction is rolled back when dropped.
  BatchResults commit_after(const Batch& batch);
  Status commit();
  Status rollback();

 private:
  Lease lease_;
  bool done_ = false;
};

// The settings HALVO_DB_STATEMENT_TIMEOUT_SECS (default 60),
// HALVO_DB_RESPONSE_TIMEOUT_SECS (default: the statement limit and 10 s more),
// HALVO_DB_IDLE_CHECK_SECS (default 1: how long a connection may sit idle
// before it is checked when it is next handed out) and
// HALVO_DB_CHECK_TIMEOUT_SECS (default 5: how long that check waits), in
// decimal seconds.
std::chrono::milliseconds default_statement_timeout();
std::chrono::milliseconds default_response_timeout();
std::chrono::milliseconds default_idle_check_after();
std::chrono::milliseconds default_check_timeout();

struct PoolOptions {
  std::size_t max_connections = 5;
  std::chrono::milliseconds acquire_timeout = std::chrono::seconds(30);
  // Each transaction's statement_timeout, unless the URL's options set one
  // for the session.
  std::chrono::milliseconds statement_timeout = default_statement_timeout();
  // How long a statement waits for the server's answer.
  std::chrono::milliseconds response_timeout = default_response_timeout();
  // A connection idle for longer is checked before it is handed out again;
  // the check waits `check_timeout` for its answer.
  std::chrono::milliseconds idle_check_after = default_idle_check_after();
  std::chrono::milliseconds check_timeout = default_check_timeout();
  // The clock idleness is counted on, by its boot time (suspends included);
  // none is the system clock.
  const time::Clock* clock = nullptr;
};

class Pool : public std::enable_shared_from_this<Pool> {
 public:
  // Creates a pool and opens its first connection (handed back to the pool)
  // before it counts as created.
  static Result<std::shared_ptr<Pool>> connect(const ConnectOptions& options, PoolOptions pool_options = {});
  // connect_options_from_url, then connect.
  static Result<std::shared_ptr<Pool>> connect_url(std::string_view url, PoolOptions pool_options = {});

  Result<Lease> acquire();
  Result<Transaction> begin();
  // begin() with the batch's statements in the same round trip (as
  // Transaction::run). Fails as begin() does when no connection comes or the
  // BEGIN fails.
  struct Begun;
  Result<Begun> begin_with(const Batch& batch);
  // The batch in one round trip on one connection, each statement on its own
  // (BatchUnits::each); fails only when no connection comes. An empty batch
  // takes no connection. Where the connection breaks during a repeatable
  // batch (Batch::repeatable), the statement under way fails with the
  // connection's text, as it would have alone, and the ones after it go out
  // once more on another connection.
  Result<BatchResults> run(const Batch& batch);
  // The batch in one round trip, each statement in its own transaction,
  // committed before the next runs (BatchUnits::in_turn): as if each were
  // sent alone and waited for, until the first that fails; the rest are not
  // run (kNotRunText). Fails only when no connection comes.
  Result<BatchResults> run_in_turn(const Batch& batch);

  Result<Rows> query(std::string_view sql, const Params& params = {});
  Result<std::size_t> visit(std::string_view sql, const Params& params, const std::function<void(const RowView&)>& each);
  Result<long> execute(std::string_view sql, const Params& params = {});
  Result<Row> query_one(std::string_view sql, const Params& params = {});
  Result<std::optional<Row>> query_opt(std::string_view sql, const Params& params = {});

  std::size_t open_connections() const;
  std::size_t idle_connections() const;
  const PoolOptions& options() const { return pool_options_; }

  // Use Pool::connect; public for make_shared.
  struct Private {};
  Pool(Private, ConnectOptions options, PoolOptions pool_options);

 private:
  friend class Lease;
  void give_back(std::unique_ptr<Connection> conn);
  std::chrono::nanoseconds idle_now() const;

  ConnectOptions options_;
  PoolOptions pool_options_;
  std::string settings_;  // run first in each transaction of its connections
  mutable sync::Mutex mutex_;
  sync::CondVar available_;
  std::vector<std::unique_ptr<Connection>> idle_ HALVO_GUARDED_BY(mutex_);
  std::size_t open_ HALVO_GUARDED_BY(mutex_) = 0;  // idle + lent + being opened
};

struct Pool::Begun {
  Transaction tx;
  BatchResults results;
};

}  // namespace halvo::db
