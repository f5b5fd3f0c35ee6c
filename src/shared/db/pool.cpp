#include "shared/db/pool.h"

#include <libpq-fe.h>

#include <fmt/format.h>

namespace halvo::db {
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
  if (primary && *primary) return fmt::format("error returned from database: {}", primary);
  std::string m = trimmed(res ? PQresultErrorMessage(res) : nullptr);
  if (m.empty()) m = trimmed(PQerrorMessage(conn));
  if (m.empty()) m = "database connection failed";
  return m;
}

Result<Rows> run(PGconn* conn, std::string_view sql, const Params& params) {
  std::vector<const char*> values;
  std::vector<unsigned> types;
  values.reserve(params.size());
  types.reserve(params.size());
  for (const auto& p : params) {
    values.push_back(p.text ? p.text->c_str() : nullptr);
    types.push_back(p.type_oid);
  }
  const std::string statement(sql);
  ResultGuard g{PQexecParams(conn, statement.c_str(), static_cast<int>(params.size()),
                             reinterpret_cast<const Oid*>(types.data()), values.data(), nullptr, nullptr, 0)};
  const auto status = PQresultStatus(g.r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return fail(error_text(conn, g.r));
  Rows out;
  auto columns = std::make_shared<Columns>();
  const int nf = PQnfields(g.r);
  for (int f = 0; f < nf; ++f) {
    columns->names.emplace_back(PQfname(g.r, f));
    columns->type_oids.push_back(PQftype(g.r, f));
  }
  out.columns = columns;
  const int nt = PQntuples(g.r);
  out.rows.reserve(nt);
  for (int t = 0; t < nt; ++t) {
    std::vector<std::optional<std::string>> values_of_row;
    values_of_row.reserve(nf);
    for (int f = 0; f < nf; ++f) {
      if (PQgetisnull(g.r, t, f)) {
        values_of_row.emplace_back();
      } else {
        values_of_row.emplace_back(std::string(PQgetvalue(g.r, t, f), PQgetlength(g.r, t, f)));
      }
    }
    out.rows.emplace_back(columns, std::move(values_of_row));
  }
  const char* tuples = PQcmdTuples(g.r);
  out.affected = (tuples && *tuples) ? std::atol(tuples) : 0;
  return out;
}

}  // namespace

// ---- Connection ---------------------------------------------------------------

Result<std::unique_ptr<Connection>> Connection::open(const ConnectOptions& options) {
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
  return std::unique_ptr<Connection>(new Connection(conn));
}

Connection::~Connection() { PQfinish(conn_); }

bool Connection::healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

bool Connection::in_transaction() const { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }

Result<Rows> Connection::query(std::string_view sql, const Params& params) { return run(conn_, sql, params); }

Result<long> Connection::execute(std::string_view sql, const Params& params) {
  auto r = run(conn_, sql, params);
  if (!r) return fail(r.error());
  return r->affected;
}

Result<Row> Connection::query_one(std::string_view sql, const Params& params) {
  auto r = run(conn_, sql, params);
  if (!r) return fail(r.error());
  if (r->rows.empty()) return fail(kNoRowsText);
  return std::move(r->rows.front());
}

Result<std::optional<Row>> Connection::query_opt(std::string_view sql, const Params& params) {
  auto r = run(conn_, sql, params);
  if (!r) return fail(r.error());
  if (r->rows.empty()) return std::optional<Row>();
  return std::optional<Row>(std::move(r->rows.front()));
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

Status Transaction::commit() {
  done_ = true;
  auto r = lease_->execute("COMMIT");
  if (!r) return fail(r.error());
  return {};
}

Status Transaction::rollback() {
  done_ = true;
  auto r = lease_->execute("ROLLBACK");
  if (!r) return fail(r.error());
  return {};
}

// ---- Pool -------------------------------------------------------------------------

Pool::Pool(Private, ConnectOptions options, PoolOptions pool_options)
    : options_(std::move(options)), pool_options_(pool_options) {
  if (pool_options_.max_connections == 0) pool_options_.max_connections = 1;
}

Result<std::shared_ptr<Pool>> Pool::connect(const ConnectOptions& options, PoolOptions pool_options) {
  auto pool = std::make_shared<Pool>(Private{}, options, pool_options);
  auto first = Connection::open(options);
  if (!first) return fail(first.error());
  std::lock_guard lock(pool->mutex_);
  pool->open_ = 1;
  pool->idle_.push_back(std::move(*first));
  return pool;
}

Result<std::shared_ptr<Pool>> Pool::connect_url(std::string_view url, PoolOptions pool_options) {
  auto options = connect_options_from_url(url);
  if (!options) return fail(options.error());
  return connect(*options, pool_options);
}

Result<Lease> Pool::acquire() {
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + pool_options_.acquire_timeout;
  while (true) {
    if (!idle_.empty()) {
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      if (conn->healthy()) return Lease(shared_from_this(), std::move(conn));
      --open_;  // broken while idle: drop it and look again
      continue;
    }
    if (open_ < pool_options_.max_connections) {
      ++open_;
      lock.unlock();
      auto conn = Connection::open(options_);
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
  std::lock_guard lock(mutex_);
  if (conn->healthy() && !conn->in_transaction()) {
    idle_.push_back(std::move(conn));
  } else {
    --open_;
    conn.reset();
  }
  available_.notify_one();
}

Result<Transaction> Pool::begin() {
  auto lease = acquire();
  if (!lease) return fail(lease.error());
  auto r = (*lease)->execute("BEGIN");
  if (!r) return fail(r.error());
  return Transaction(std::move(*lease));
}

Result<Rows> Pool::query(std::string_view sql, const Params& params) {
  auto lease = acquire();
  if (!lease) return fail(lease.error());
  return (*lease)->query(sql, params);
}

Result<long> Pool::execute(std::string_view sql, const Params& params) {
  auto lease = acquire();
  if (!lease) return fail(lease.error());
  return (*lease)->execute(sql, params);
}

Result<Row> Pool::query_one(std::string_view sql, const Params& params) {
  auto lease = acquire();
  if (!lease) return fail(lease.error());
  return (*lease)->query_one(sql, params);
}

Result<std::optional<Row>> Pool::query_opt(std::string_view sql, const Params& params) {
  auto lease = acquire();
  if (!lease) return fail(lease.error());
  return (*lease)->query_opt(sql, params);
}

std::size_t Pool::open_connections() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::size_t Pool::idle_connections() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

}  // namespace halvo::db
