#include "shared/db/pool.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>

#include <fmt/format.h>

#include "platform/env/env.h"
#include "platform/env/seconds_setting.h"
#include "shared/db/session_settings.h"
#include "support/json/numbers.h"
#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/text/quoted_start.h"
#include "support/time/clock.h"

namespace halvo::db {

const char* const kNotRunText = "not run: an earlier statement of its transaction failed";

namespace {

// libpq's message on one line: its continuation lines ("\n\tIs the server
// running ...") are joined with a blank.
std::string trimmed(const char* text) {
  std::string s;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n' || *p == '\t') {
      if (!s.empty() && s.back() != ' ') s += ' ';
    } else {
      s += *p;
    }
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct ResultGuard {
  PGresult* r;
  ~ResultGuard() { PQclear(r); }
};

// "error returned from database: <primary message>" for server errors, the
// connection's message otherwise.
std::string error_text(PGconn* conn, PGresult* res) {
  const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (primary && *primary) return fmt::format("error returned from database: {}", text::quoted_start(primary));
  std::string m = trimmed(res ? PQresultErrorMessage(res) : nullptr);
  if (m.empty()) m = trimmed(PQerrorMessage(conn));
  if (m.empty()) m = "database connection failed";
  return m;
}


// Waits until the connection has the whole answer, or the deadline passes.
bool await_answer(PGconn* conn, std::optional<std::chrono::steady_clock::time_point> deadline) {
  while (PQisBusy(conn)) {
    int wait_ms = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait_ms = static_cast<int>(std::min<long long>(left.count(), 60'000));
    }
    pollfd p{PQsocket(conn), POLLIN, 0};
    int n = ::poll(&p, 1, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return true;  // PQgetResult reports the broken connection
    if (n == 0) continue;
    if (!PQconsumeInput(conn)) return true;
  }
  return true;
}

std::string seconds_text(std::chrono::milliseconds d) {
  return json::display_f64(static_cast<double>(d.count()) / 1000);
}

// Sends one statement with its bound values; the answer is taken afterwards.
bool send_one(PGconn* conn, const char* sql, const Params& params) {
  std::vector<const char*> values;
  std::vector<unsigned> types;
  values.reserve(params.size());
  types.reserve(params.size());
  for (const auto& p : params) {
    values.push_back(p.text ? p.text->c_str() : nullptr);
    types.push_back(p.type_oid);
  }
  return PQsendQueryParams(conn, sql, static_cast<int>(params.size()), reinterpret_cast<const Oid*>(types.data()),
                           values.data(), nullptr, nullptr, 0) != 0;
}

std::optional<std::chrono::steady_clock::time_point> deadline_of(std::optional<std::chrono::milliseconds> limit) {
  if (!limit) return std::nullopt;
  return std::chrono::steady_clock::now() + *limit;
}

std::string no_answer_text(std::chrono::milliseconds limit) {
  return fmt::format("database did not answer within {} s", seconds_text(limit));
}

// How the wait for a pipeline's Sync ended.
enum class SyncTaken { synced, no_answer, missing };

// Takes the results left before a pipeline's Sync and the Sync's own answer.
// `next` gives the next result (null between statements), nullopt where the
// wait passed its deadline; two nulls in a row without the Sync mean it is
// missing.
template <class Next>
SyncTaken take_until_sync(Next next) {
  for (int empty = 0; empty < 2;) {
    auto result = next();
    if (!result) return SyncTaken::no_answer;
    if (!*result) {
      ++empty;
      continue;
    }
    const bool synced = PQresultStatus(*result) == PGRES_PIPELINE_SYNC;
    PQclear(*result);
    if (synced) return SyncTaken::synced;
    empty = 0;
  }
  return SyncTaken::missing;
}

// Keeps one of a statement's results: one statement gives one result; should
// more come, the first error wins.
void keep_result(ResultGuard& kept, PGresult* next) {
  if (kept.r && PQresultStatus(kept.r) == PGRES_FATAL_ERROR) {
    PQclear(next);
    return;
  }
  PQclear(kept.r);
  kept.r = next;
}

// A result's rows and count, copied out of the driver's result.
Rows rows_of(const PGresult* r) {
  Rows out;
  auto columns = std::make_shared<Columns>();
  const int nf = PQnfields(r);
  for (int f = 0; f < nf; ++f) {
    columns->names.emplace_back(PQfname(r, f));
    columns->type_oids.push_back(PQftype(r, f));
  }
  out.columns = columns;
  const int nt = PQntuples(r);
  out.rows.reserve(nt);
  for (int t = 0; t < nt; ++t) {
    std::vector<std::optional<std::string>> values_of_row;
    values_of_row.reserve(nf);
    for (int f = 0; f < nf; ++f) {
      if (PQgetisnull(r, t, f)) {
        values_of_row.emplace_back();
      } else {
        values_of_row.emplace_back(std::string(PQgetvalue(r, t, f), PQgetlength(r, t, f)));
      }
    }
    out.rows.emplace_back(columns, std::move(values_of_row));
  }
  const char* tuples = PQcmdTuples(const_cast<PGresult*>(r));
  out.affected = (tuples && *tuples) ? std::atol(tuples) : 0;
  return out;
}

// Holds back partial TCP segments on a socket until release() or the end of
// its scope (nothing on a Unix-domain socket).
class Cork {
 public:
  explicit Cork(int fd) : fd_(fd) { set(1); }
  ~Cork() { release(); }
  Cork(const Cork&) = delete;
  Cork& operator=(const Cork&) = delete;
  void release() const {
    if (corked_) set(0);
    corked_ = false;
  }

 private:
  void set(int on) const {
    if (fd_ < 0) return;
    corked_ = ::setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &on, sizeof on) == 0 && on;
  }
  int fd_;
  mutable bool corked_ = false;
};

using RowVisitor = std::function<void(const RowView&)>;

// How long a pipeline waits for its answers.
enum class Waiting {
  per_answer,  // each answer within the response limit, counted from the answer before it
  whole,       // every answer within the limit, counted from the sending (the rows of a
               // visited statement may come slowly, one after another)
};

// The one way statements go to the server: a pipeline of units, every unit's
// statements sent at once (after the session settings where they are due),
// each unit ended by a Sync, then the answers taken in the same order. A
// single statement is a pipeline of one unit: outside a transaction the
// settings go first and both run in one implicit transaction, so the settings
// hold for the statement alone on whichever server session a pooler gives
// it; inside a transaction the statement goes alone (the transaction's first
// statement brought them).
class Pipeline {
 public:
  Pipeline(PGconn* conn, const std::string& settings, std::optional<std::chrono::milliseconds> limit,
           bool& abandoned, Waiting waiting = Waiting::per_answer)
      : conn_(conn),
        settings_(settings),
        limit_(limit),
        abandoned_(abandoned),
        whole_deadline_(waiting == Waiting::whole ? deadline_of(limit) : std::nullopt) {}

  // `each`: the statements' rows are handed to it as they arrive instead of
  // being kept (their results then hold no rows; visited() counts them).
  BatchRun run(const std::vector<Statement>& statements, BatchUnits units, const RowVisitor* each = nullptr) {
    BatchRun run;
    run.results.reserve(statements.size());
    if (statements.empty()) return run;
    each_ = each;
    const bool idle = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    if (units == BatchUnits::in_turn && !idle) {
      all_failed(run, statements.size(), "statements committed in turn cannot run inside a transaction");
      return run;
    }
    // Units as [first, last) ranges of the statements.
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    if (units == BatchUnits::each) {
      for (std::size_t i = 0; i < statements.size(); ++i) cuts.emplace_back(i, i + 1);
    } else {
      cuts.emplace_back(0, statements.size());
    }
    const bool with_settings = !settings_.empty() && idle;
    const bool in_turn = units == BatchUnits::in_turn;

    if (!PQenterPipelineMode(conn_)) {
      all_failed(run, statements.size(), error_text(conn_, nullptr));
      return run;
    }
    // Each Sync makes libpq write out what it holds: the socket is corked meanwhile, so that the
    // whole pipeline goes out together rather than unit by unit behind the first answers. (One
    // unit goes out whole with its Sync.)
    const Cork cork(cuts.size() > 1 ? PQsocket(conn_) : -1);
    for (const auto& [first, last] : cuts) {
      bool sent = in_turn || !with_settings || send_one(conn_, settings_.c_str(), {});
      for (std::size_t i = first; sent && i < last; ++i) {
        if (in_turn) {
          sent = send_one(conn_, "BEGIN", {}) && (!with_settings || send_one(conn_, settings_.c_str(), {}));
          sent = sent && send_one(conn_, statements[i].sql.c_str(), statements[i].params) &&
                 send_one(conn_, "COMMIT", {});
        } else {
          sent = send_one(conn_, statements[i].sql.c_str(), statements[i].params);
        }
      }
      if (!sent || !PQpipelineSync(conn_)) {
        // What went out cannot be taken back: the session is given up.
        std::string why = error_text(conn_, nullptr);
        abandoned_ = true;
        if (PQstatus(conn_) == CONNECTION_BAD) run.broke_at = 0;
        all_failed(run, statements.size(), why);
        return run;
      }
    }
    cork.release();

    for (const auto& [first, last] : cuts) {
      const bool taken = in_turn ? take_in_turn(run, statements.size(), with_settings)
                                 : take_unit(run, first, last, units, with_settings, statements.size());
      if (!taken) return run;
      if (auto synced = take_sync(); !synced) {
        lost(run, statements.size(), synced.error().text());
        return run;
      }
    }
    if (!PQexitPipelineMode(conn_)) {
      abandoned_ = true;
    }
    return run;
  }

  // The rows handed to the visitor.
  std::size_t visited() const { return visited_; }

 private:
  // The remaining statements all fail with `why`.
  static void all_failed(BatchRun& run, std::size_t total, const std::string& why) {
    while (run.results.size() < total) run.results.push_back(fail(why));
  }

  // No answer came for the next statement: the rest fail with `why`, and
  // where the connection broke (rather than the wait ran out) it is noted.
  void lost(BatchRun& run, std::size_t total, const std::string& why) {
    if (broke_ && run.results.size() < total) run.broke_at = run.results.size();
    all_failed(run, total, why);
  }

  // The answers of one unit of [first, last) (each or whole); false when the
  // connection gave out (the rest are then failed).
  bool take_unit(BatchRun& run, std::size_t first, std::size_t last, BatchUnits units, bool with_settings,
                 std::size_t total) {
    // Why the rest of this unit was skipped by the server.
    std::optional<std::string> skipped;  // the text the statements after a failure carry
    if (with_settings) {
      auto answer = take_answer(false);
      if (!answer) {
        lost(run, total, answer.error().text());
        return false;
      }
      if (!*answer) skipped = std::move(answer->error()).text();
    }
    for (std::size_t i = first; i < last; ++i) {
      auto answer = take_answer();
      if (!answer) {
        lost(run, total, answer.error().text());
        return false;
      }
      if (*answer) {
        run.results.push_back(std::move(**answer));
      } else if (aborted_) {
        // Skipped after a failure: the settings' error, or "not run".
        run.results.push_back(fail(ErrorKind::Cancelled, skipped ? *skipped : std::string(kNotRunText)));
      } else {
        if (!skipped) skipped = units == BatchUnits::whole ? std::string(kNotRunText) : answer->error().text();
        run.results.push_back(fail(std::move(answer->error())));
      }
    }
    return true;
  }

  // The answers of a unit of statements committed in turn: for each its
  // BEGIN, the settings, the statement and its COMMIT. A statement's result
  // is its rows, or the first error among its four answers (a COMMIT that
  // failed included); after a failure the server skipped the rest.
  bool take_in_turn(BatchRun& run, std::size_t total, bool with_settings) {
    for (std::size_t i = 0; i < total; ++i) {
      std::optional<Result<Rows>> outcome;
      const int answers = with_settings ? 4 : 3;
      const int statement = with_settings ? 2 : 1;
      for (int part = 0; part < answers; ++part) {
        auto answer = take_answer(part == statement);
        if (!answer) {
          lost(run, total, answer.error().text());
          return false;
        }
        if (!*answer) {
          // The first failure is the statement's; a skipped part is "not run".
          if (!outcome || *outcome) outcome = std::move(*answer);
          continue;
        }
        if (part == statement && !outcome) outcome = std::move(*answer);
      }
      run.results.push_back(std::move(*outcome));
    }
    return true;
  }

  // When the next answer is due.
  std::optional<std::chrono::steady_clock::time_point> answer_deadline() const {
    return whole_deadline_ ? whole_deadline_ : deadline_of(limit_);
  }

  // nullopt: the deadline passed (the session is then given up).
  std::optional<PGresult*> next_result(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (!await_answer(conn_, deadline)) {
      abandoned_ = true;
      return std::nullopt;
    }
    return PQgetResult(conn_);
  }

  static bool failed(const ResultGuard& kept) { return kept.r && PQresultStatus(kept.r) == PGRES_FATAL_ERROR; }

  // A result of rows under way to the visitor: its rows are handed over
  // (none once the statement failed) and the result is let go, the last one
  // kept as the statement's outcome. False for any other result.
  bool hand_over(ResultGuard& kept, PGresult* next) {
    const auto status = PQresultStatus(next);
    if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) return false;
    if (!failed(kept)) {
      const int nt = PQntuples(next);
      for (int t = 0; t < nt; ++t) (*each_)(RowView(next, t));
      visited_ += static_cast<std::size_t>(nt);
    }
    if (status == PGRES_SINGLE_TUPLE) {
      PQclear(next);
    } else {
      keep_result(kept, next);
    }
    return true;
  }

  // One answer: outer error when none came in time or the connection broke
  // (broke_ set); inner: its rows or its error (aborted_ set when the server
  // skipped it). A statement's rows (not the settings', nor a BEGIN's or
  // COMMIT's) go to the visitor where there is one, each as soon as the
  // server has sent it (single-row mode): they are looked at while the rest
  // are still on their way, and the driver never holds the whole answer.
  Result<Result<Rows>> take_answer(bool of_statement = true) {
    aborted_ = false;
    const auto deadline = answer_deadline();
    const bool visiting = of_statement && each_;
    if (visiting) PQsetSingleRowMode(conn_);
    ResultGuard g{nullptr};
    for (;;) {
      auto next = next_result(deadline);
      if (!next) return fail(no_answer_text(*limit_));
      if (!*next) break;
      if (visiting && hand_over(g, *next)) continue;
      keep_result(g, *next);
    }
    if (!g.r) {
      // Nothing came for the statement: the connection is gone.
      std::string why = error_text(conn_, nullptr);
      abandoned_ = true;
      broke_ = true;
      return fail(std::move(why));
    }
    const auto status = PQresultStatus(g.r);
    if (status == PGRES_PIPELINE_ABORTED) {
      aborted_ = true;
      return Result<Rows>(fail(ErrorKind::Cancelled, kNotRunText));
    }
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      if (PQstatus(conn_) == CONNECTION_BAD || ends_session(g.r)) {
        std::string why = error_text(conn_, g.r);
        abandoned_ = true;
        broke_ = true;
        return fail(std::move(why));
      }
      return Result<Rows>(fail(error_text(conn_, g.r)));
    }
    return Result<Rows>(visiting ? Rows{} : rows_of(g.r));
  }

  // The server's error ends the session (it was terminated, or is shutting
  // down): nothing sent after the statement runs, even where libpq has not
  // yet seen the connection close.
  static bool ends_session(const PGresult* r) {
    const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
    return severity && (std::string_view(severity) == "FATAL" || std::string_view(severity) == "PANIC");
  }

  // The answer to a unit's Sync.
  Status take_sync() {
    const auto deadline = answer_deadline();
    switch (take_until_sync([&] { return next_result(deadline); })) {
      case SyncTaken::synced:
        return {};
      case SyncTaken::no_answer:
        return fail(no_answer_text(*limit_));
      case SyncTaken::missing:
        break;
    }
    std::string why = error_text(conn_, nullptr);
    abandoned_ = true;
    broke_ = true;
    return fail(std::move(why));
  }

  PGconn* conn_;
  const std::string& settings_;
  std::optional<std::chrono::milliseconds> limit_;
  bool& abandoned_;
  std::optional<std::chrono::steady_clock::time_point> whole_deadline_;  // Waiting::whole
  const RowVisitor* each_ = nullptr;
  std::size_t visited_ = 0;
  bool aborted_ = false;
  bool broke_ = false;  // the connection broke, rather than an answer came too late
};

}  // namespace

// ---- Connection ---------------------------------------------------------------

Result<std::unique_ptr<Connection>> Connection::open(const ConnectOptions& options,
                                                     std::optional<std::chrono::milliseconds> response_timeout,
                                                     std::string settings) {
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : options.params) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
  if (!conn) return fail("out of memory while connecting to the database");
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string m = trimmed(PQerrorMessage(conn));
    PQfinish(conn);
    return fail(m.empty() ? std::string("database connection failed") : m);
  }
  // Server notices are not shown anywhere.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  return std::unique_ptr<Connection>(new Connection(conn, response_timeout, std::move(settings)));
}

Connection::~Connection() { PQfinish(conn_); }

bool Connection::healthy() const { return !abandoned_ && PQstatus(conn_) == CONNECTION_OK; }

bool Connection::in_transaction() const { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }

bool Connection::usable() {
  if (!healthy()) return false;
  int fd = PQsocket(conn_);
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  int n = ::poll(&p, 1, 0);
  // Nothing is due on an idle session: whatever arrived is the server ending
  // it (a FATAL message, then the end of the stream), or an error.
  return n == 0;
}

int Connection::backend_pid() const { return PQbackendPID(conn_); }

Result<Rows> Connection::run(std::string_view sql, const Params& params) {
  if (abandoned_) return fail("database connection was given up");
  const std::vector<Statement> one{{std::string(sql), params}};
  auto sent = Pipeline(conn_, settings_, limit_, abandoned_, Waiting::whole).run(one, BatchUnits::each);
  return std::move(sent.results.front());
}

Result<Rows> Connection::query(std::string_view sql, const Params& params) { return run(sql, params); }

BatchResults Connection::run(const Batch& batch, BatchUnits units) { return run_batch(batch, units).results; }

BatchRun Connection::run_batch(const Batch& batch, BatchUnits units) {
  if (abandoned_) return {BatchResults(batch.size(), Result<Rows>(fail("database connection was given up"))), {}};
  return Pipeline(conn_, settings_, limit_, abandoned_).run(batch.statements(), units);
}

Status Connection::check(std::chrono::milliseconds limit) {
  if (abandoned_) return fail("database connection was given up");
  if (!PQsendQuery(conn_, "")) {
    std::string why = error_text(conn_, nullptr);
    abandoned_ = true;
    return fail(std::move(why));
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  ResultGuard g{nullptr};
  for (;;) {
    if (!await_answer(conn_, deadline)) {
      abandoned_ = true;
      return fail(no_answer_text(limit));
    }
    PGresult* next = PQgetResult(conn_);
    if (!next) break;
    keep_result(g, next);
  }
  if (!g.r || PQresultStatus(g.r) != PGRES_EMPTY_QUERY) {
    std::string why = error_text(conn_, g.r);
    abandoned_ = true;
    return fail(std::move(why));
  }
  return {};
}

Result<std::size_t> Connection::visit(std::string_view sql, const Params& params, const RowVisitor& each) {
  if (abandoned_) return fail("database connection was given up");
  const std::vector<Statement> one{{std::string(sql), params}};
  Pipeline pipeline(conn_, settings_, limit_, abandoned_, Waiting::whole);
  auto sent = pipeline.run(one, BatchUnits::each, &each);
  if (auto& outcome = sent.results.front(); !outcome) return fail(std::move(outcome.error()));
  return pipeline.visited();
}

std::optional<std::string_view> RowView::raw(std::size_t index) const {
  const int f = static_cast<int>(index);
  if (index >= static_cast<std::size_t>(PQnfields(result_)) || PQgetisnull(result_, row_, f)) return std::nullopt;
  return std::string_view(PQgetvalue(result_, row_, f), static_cast<std::size_t>(PQgetlength(result_, row_, f)));
}

Result<long> Connection::execute(std::string_view sql, const Params& params) {
  HALVO_ASSIGN_OR_RETURN(auto r, run(sql, params));
  return r.affected;
}

Result<Row> Connection::query_one(std::string_view sql, const Params& params) { return first_row(run(sql, params)); }

Result<std::optional<Row>> Connection::query_opt(std::string_view sql, const Params& params) {
  return first_row_if_any(run(sql, params));
}

// ---- Lease / Transaction --------------------------------------------------------

Lease::Lease(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn)
    : pool_(std::move(pool)), conn_(std::move(conn)) {}

Lease::~Lease() {
  if (pool_ && conn_) pool_->give_back(std::move(conn_));
}

Transaction::~Transaction() {
  if (!done_) (void)rollback();
}

BatchResults Transaction::commit_after(const Batch& batch) {
  Batch with_commit = batch;
  with_commit.add("COMMIT");
  auto results = lease_->run(with_commit, BatchUnits::whole);
  // A COMMIT that ran ended the transaction, whatever it answered; one the
  // server skipped (Cancelled) leaves it to be rolled back.
  const auto& committed = results.back();
  if (committed || !committed.error().is(ErrorKind::Cancelled)) done_ = true;
  return results;
}

Status Transaction::commit() {
  done_ = true;
  HALVO_TRY(lease_->execute("COMMIT"));
  return {};
}

Status Transaction::rollback() {
  done_ = true;
  HALVO_TRY(lease_->execute("ROLLBACK"));
  return {};
}

// ---- Pool -------------------------------------------------------------------------

std::chrono::milliseconds default_statement_timeout() {
  return env::seconds_setting("HALVO_DB_STATEMENT_TIMEOUT_SECS", std::chrono::seconds(60));
}

std::chrono::milliseconds default_response_timeout() {
  return env::seconds_setting("HALVO_DB_RESPONSE_TIMEOUT_SECS", default_statement_timeout() + std::chrono::seconds(10));
}

std::chrono::milliseconds default_idle_check_after() {
  return env::seconds_setting("HALVO_DB_IDLE_CHECK_SECS", std::chrono::seconds(1));
}

std::chrono::milliseconds default_check_timeout() {
  return env::seconds_setting("HALVO_DB_CHECK_TIMEOUT_SECS", std::chrono::seconds(5));
}

Pool::Pool(Private, ConnectOptions options, PoolOptions pool_options)
    : options_(std::move(options)), pool_options_(pool_options) {
  if (pool_options_.max_connections == 0) pool_options_.max_connections = 1;
  if (!pool_options_.clock) pool_options_.clock = &time::system_clock();
  // A statement_timeout the URL's options set for the session stays in force.
  const bool url_sets_limit = options_.get("options").find("statement_timeout") != std::string::npos;
  settings_ = session_settings_sql(url_sets_limit ? std::nullopt
                                                  : std::optional<std::chrono::milliseconds>(pool_options_.statement_timeout));
}

Result<std::shared_ptr<Pool>> Pool::connect(const ConnectOptions& options, PoolOptions pool_options) {
  auto pool = std::make_shared<Pool>(Private{}, options, pool_options);
  HALVO_ASSIGN_OR_RETURN(auto first, Connection::open(pool->options_, pool->pool_options_.response_timeout, pool->settings_));
  first->mark_idle(pool->idle_now());
  sync::Lock lock(pool->mutex_);
  pool->open_ = 1;
  pool->idle_.push_back(std::move(first));
  return pool;
}

Result<std::shared_ptr<Pool>> Pool::connect_url(std::string_view url, PoolOptions pool_options) {
  HALVO_ASSIGN_OR_RETURN(auto options, connect_options_from_url(url));
  return connect(options, pool_options);
}

Result<Lease> Pool::acquire() {
  sync::Lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + pool_options_.acquire_timeout;
  while (true) {
    if (!idle_.empty()) {
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      if (!conn->usable()) {
        --open_;  // closed by the server while idle: drop it and look again (a fresh one is opened)
        continue;
      }
      if (idle_now() - conn->idle_since() <= pool_options_.idle_check_after)
        return Lease(shared_from_this(), std::move(conn));
      // Idle long enough for the server to have forgotten it unsaid: one round trip tells.
      lock.unlock();
      if (conn->check(pool_options_.check_timeout)) return Lease(shared_from_this(), std::move(conn));
      conn.reset();
      lock.lock();
      --open_;
      continue;
    }
    if (open_ < pool_options_.max_connections) {
      ++open_;
      lock.unlock();
      auto conn = Connection::open(options_, pool_options_.response_timeout, settings_);
      if (!conn) {
        lock.lock();
        --open_;
        available_.notify_one();
        return fail(conn.error());
      }
      return Lease(shared_from_this(), std::move(*conn));
    }
    if (available_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
        open_ >= pool_options_.max_connections) {
      return fail("pool timed out while waiting for an open connection");
    }
  }
}

void Pool::give_back(std::unique_ptr<Connection> conn) {
  if (conn->healthy() && conn->in_transaction()) (void)conn->execute("ROLLBACK");
  conn->mark_idle(idle_now());
  sync::Lock lock(mutex_);
  if (conn->healthy() && !conn->in_transaction()) {
    idle_.push_back(std::move(conn));
  } else {
    --open_;
    conn.reset();
  }
  available_.notify_one();
}

Result<Transaction> Pool::begin() {
  HALVO_ASSIGN_OR_RETURN(auto lease, acquire());
  HALVO_TRY(lease->execute("BEGIN"));
  return Transaction(std::move(lease));
}

Result<Pool::Begun> Pool::begin_with(const Batch& batch) {
  HALVO_ASSIGN_OR_RETURN(auto lease, acquire());
  Batch with_begin;
  with_begin.add("BEGIN");
  for (const auto& s : batch.statements()) with_begin.add(s.sql, s.params);
  auto results = lease->run(with_begin, BatchUnits::whole);
  if (!results.front()) return fail(std::move(results.front().error()));
  results.erase(results.begin());
  return Begun{Transaction(std::move(lease)), std::move(results)};
}

Result<BatchResults> Pool::run(const Batch& batch) {
  if (batch.empty()) return BatchResults{};
  BatchRun run;
  {
    HALVO_ASSIGN_OR_RETURN(auto lease, acquire());
    run = lease->run_batch(batch, BatchUnits::each);
  }  // a broken connection is closed here
  if (!batch.is_repeatable() || !run.broke_at || *run.broke_at + 1 >= batch.size()) return std::move(run.results);
  // The statement under way when the connection broke keeps its failure, as
  // it would have sent alone; the ones after it go out once more.
  const std::size_t from = *run.broke_at + 1;
  Batch rest;
  for (std::size_t i = from; i < batch.size(); ++i) rest.add(batch.statements()[i].sql, batch.statements()[i].params);
  auto lease = acquire();
  if (!lease) return std::move(run.results);  // they keep the broken connection's text
  auto again = (*lease)->run(rest, BatchUnits::each);
  for (std::size_t i = 0; i < again.size(); ++i) run.results[from + i] = std::move(again[i]);
  return std::move(run.results);
}

Result<BatchResults> Pool::run_in_turn(const Batch& batch) {
  if (batch.empty()) return BatchResults{};
  HALVO_ASSIGN_OR_RETURN(auto lease, acquire());
  return lease->run(batch, BatchUnits::in_turn);
}

Result<Rows> Pool::query(std::string_view sql, const Params& params) {
  HALVO_ASSIGN_OR_RETURN(auto lease, acquire());
  return lease->query(sql, params);
}

Result<std::size_t> Pool::visit(std::string_view sql, const Params& params,
                                const std::function<void(const RowView&)>& each) {
  HALVO_ASSIGN_OR_RETURN(auto lease, acquire());
  return lease->visit(sql, params, each);
}

Result<long> Pool::execute(std::string_view sql, const Params& params) {
  HALVO_ASSIGN_OR_RETURN(auto lease, acquire());
  return lease->execute(sql, params);
}

Result<Row> Pool::query_one(std::string_view sql, const Params& params) {
  HALVO_ASSIGN_OR_RETURN(auto lease, acquire());
  return lease->query_one(sql, params);
}

Result<std::optional<Row>> Pool::query_opt(std::string_view sql, const Params& params) {
  HALVO_ASSIGN_OR_RETURN(auto lease, acquire());
  return lease->query_opt(sql, params);
}

std::chrono::nanoseconds Pool::idle_now() const { return pool_options_.clock->boot_time(); }

std::size_t Pool::open_connections() const {
  sync::Lock lock(mutex_);
  return open_;
}

std::size_t Pool::idle_connections() const {
  sync::Lock lock(mutex_);
  return idle_.size();
}

}  // namespace halvo::db
