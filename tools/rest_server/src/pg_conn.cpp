/*
 * Runs SQL statements over a bounded pool of libpq connections that threads can share. A call
 * takes a connection, works on it outside the lock and gives it back, so take() and give() must
 * stay paired. The mutex guards the idle list and the count of open connections, which includes
 * those in use and those still being set up. Connection and statement failures come back as
 * returned error values.
 */
#include "pg_conn.h"
#include "support/sync/mutex.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>

namespace halvo::rest_server {
namespace {

std::optional<std::string> field(PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Flattens libpq's multi-line messages: a run of newlines and tabs becomes one space and trailing
// blanks go, so "a\n\tb\n" gives "a b". Null gives an empty string.
std::string one_line(const char* text) {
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

}  // namespace

PgLink::PgLink(std::string url, std::size_t max_connections) : url_(std::move(url)), max_(max_connections) {
  if (max_ == 0) max_ = 1;
}

PgLink::~PgLink() {
  // Only idle connections are closed here, so one still in use must be given back before the pool
  // is destroyed.
  for (PGconn* c : idle_) PQfinish(c);
}

PGconn* PgLink::take(std::string& error) {
  sync::Lock lock(mu_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (true) {
    if (!idle_.empty()) {
      PGconn* c = idle_.back();
      idle_.pop_back();
      if (PQstatus(c) == CONNECTION_OK) return c;
      PQfinish(c);
      --open_;
      continue;
    }
    if (open_ < max_) {
      // The slot is counted before the lock is released, so other threads cannot push the total
      // past max_ while this one connects.
      ++open_;
      lock.unlock();
      // The session keeps the time zone of its role or database, as the hosted interface does: the
      // rows' timestamps are written with that zone's offset.
      const char* keys[] = {"dbname", "client_encoding", "options", "connect_timeout", nullptr};
      // The final argument 1 makes libpq expand the URL in dbname as a connection string; the
      // later keywords override the same settings in it. The backslash keeps the space inside the
      // single DateStyle option.
      const char* values[] = {url_.c_str(), "UTF8", "-c DateStyle=ISO,\\ MDY", "10", nullptr};
      PGconn* c = PQconnectdbParams(keys, values, 1);
      if (PQstatus(c) != CONNECTION_OK) {
        error = one_line(PQerrorMessage(c));
        PQfinish(c);
        lock.lock();
        --open_;
        cv_.notify_one();
        return nullptr;
      }
      PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
      return c;
    }
    // A timeout gives up only if there is still neither an idle connection nor a free slot;
    // otherwise the loop goes round and uses what turned up.
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() && open_ >= max_) {
      error = "timed out waiting for a database connection";
      return nullptr;
    }
  }
}

void PgLink::give(PGconn* c) {
  // An open or failed transaction must not reach the next user. The rollback is a round trip, so
  // it runs before locking; it can also break the connection, hence the second status check.
  if (PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) != PQTRANS_IDLE) PQclear(PQexec(c, "ROLLBACK"));
  sync::Lock lock(mu_);
  if (PQstatus(c) == CONNECTION_OK) {
    idle_.push_back(c);
  } else {
    PQfinish(c);
    --open_;
  }
  cv_.notify_one();
}

std::string PgLink::check() {
  std::string error;
  PGconn* c = take(error);
  if (!c) return error;
  give(c);
  return {};
}

namespace {

PgRows exec_on(PGconn* c, const std::string& sql, const SqlParams& params, const std::vector<bool>& binary_params,
               bool binary_result) {
  PgRows out;
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const auto& p = params[i];
    values.push_back(p ? p->data() : nullptr);
    lengths.push_back(p ? static_cast<int>(p->size()) : 0);
    formats.push_back(i < binary_params.size() && binary_params[i] ? 1 : 0);
  }
  PGresult* r = PQexecParams(c, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                             lengths.data(), formats.data(), binary_result ? 1 : 0);
  // A null result counts as a fatal error without fields in libpq, so the fallbacks below supply
  // the code and the connection's own message.
  const auto st = PQresultStatus(r);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    PgError e;
    e.sqlstate = field(r, PG_DIAG_SQLSTATE).value_or("08006");
    e.message = field(r, PG_DIAG_MESSAGE_PRIMARY).value_or(one_line(PQerrorMessage(c)));
    e.detail = field(r, PG_DIAG_MESSAGE_DETAIL);
    e.hint = field(r, PG_DIAG_MESSAGE_HINT);
    out.error = std::move(e);
  } else {
    const int nf = PQnfields(r), nt = PQntuples(r);
    for (int f = 0; f < nf; ++f) out.columns.emplace_back(PQfname(r, f));
    for (int t = 0; t < nt; ++t) {
      std::vector<std::optional<std::string>> row;
      for (int f = 0; f < nf; ++f) {
        if (PQgetisnull(r, t, f)) {
          row.emplace_back();
        } else {
          row.emplace_back(std::string(PQgetvalue(r, t, f), PQgetlength(r, t, f)));
        }
      }
      out.rows.push_back(std::move(row));
    }
    const char* tuples = PQcmdTuples(r);
    out.affected = (tuples && *tuples) ? std::atol(tuples) : 0;
  }
  PQclear(r);
  return out;
}

PgRows no_connection(const std::string& error) {
  PgRows out;
  out.error = PgError{"08006", error, std::nullopt, std::nullopt};
  return out;
}

}  // namespace

PgRows PgLink::run(const std::string& sql, const SqlParams& params, const std::vector<bool>& binary_params,
                   bool binary_result) {
  std::string error;
  PGconn* c = take(error);
  if (!c) return no_connection(error);
  PgRows out = exec_on(c, sql, params, binary_params, binary_result);
  give(c);
  return out;
}

PgRows PgLink::run_kept(const std::string& sql, const SqlParams& params,
                        const std::function<bool(const PgRows&)>& keep) {
  std::string error;
  PGconn* c = take(error);
  if (!c) return no_connection(error);
  PgRows begin = exec_on(c, "BEGIN", {}, {}, false);
  if (!begin.ok()) {
    give(c);
    return begin;
  }
  PgRows out = exec_on(c, sql, params, {}, false);
  const bool commit = out.ok() && keep(out);
  PgRows end = exec_on(c, commit ? "COMMIT" : "ROLLBACK", {}, {}, false);
  give(c);
  // A COMMIT can fail after the statement succeeded, for example on a deferred constraint; its
  // error then replaces the rows.
  if (commit && !end.ok()) return end;
  return out;
}

}  // namespace halvo::rest_server
