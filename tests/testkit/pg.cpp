#include "testkit/pg.h"

#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "support/sync/mutex.h"

namespace halvo::test {
namespace {

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The name the helpers' sessions carry, so that a test counting the sessions of
// the code under test can leave them out.
constexpr const char* kHelperApplicationName = "halvo_test_helper";

PGconn* open_connection(const std::string& url) {
  const char* keys[] = {"dbname", "application_name", nullptr};
  const char* values[] = {url.c_str(), kHelperApplicationName, nullptr};
  PGconn* c = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
  if (PQstatus(c) != CONNECTION_OK) {
    std::string msg = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("test database connection failed: " + msg);
  }
  // Notices (e.g. "table does not exist, skipping") are noise in test output.
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  return c;
}

// An idle session the server has ended (a terminated backend, a dropped
// database) has something to read: its last error or the end of the stream.
bool still_idle(PGconn* c) {
  if (PQstatus(c) != CONNECTION_OK || PQtransactionStatus(c) != PQTRANS_IDLE) return false;
  pollfd p{.fd = PQsocket(c), .events = POLLIN, .revents = 0};
  return ::poll(&p, 1, 0) == 0;
}

// Idle helper sessions per URL, reused by later calls: starting a server
// process for every statement costs more than most statements. Each call has a
// session to itself, so calls from several threads still run side by side. A
// forked child never touches its parent's sessions (they share the sockets).
class SessionCache {
 public:
  PGconn* take(const std::string& url) {
    {
      sync::Lock lock(mu_);
      forget_parents_sessions();
      auto& list = idle_[url];
      while (!list.empty()) {
        PGconn* c = list.back();
        list.pop_back();
        if (still_idle(c)) return c;
        PQfinish(c);
      }
    }
    return open_connection(url);
  }

  void give_back(const std::string& url, PGconn* c) {
    sync::Lock lock(mu_);
    forget_parents_sessions();
    if (still_idle(c)) {
      idle_[url].push_back(c);
    } else {
      PQfinish(c);
    }
  }

  // Ends the idle sessions on `url` (before its database is dropped).
  void close(const std::string& url) {
    sync::Lock lock(mu_);
    forget_parents_sessions();
    for (PGconn* c : idle_[url]) PQfinish(c);
    idle_.erase(url);
  }

 private:
  void forget_parents_sessions() HALVO_REQUIRES(mu_) {
    if (owner_ == ::getpid()) return;
    idle_.clear();  // left open: closing them would end the parent's sessions
    owner_ = ::getpid();
  }

  sync::Mutex mu_;
  pid_t owner_ HALVO_GUARDED_BY(mu_) = ::getpid();
  std::map<std::string, std::vector<PGconn*>> idle_ HALVO_GUARDED_BY(mu_);
};

SessionCache& session_cache() {
  static auto* cache = new SessionCache;  // never destroyed: used from other statics' destructors
  return *cache;
}

// A helper's session for the length of one call.
struct Conn {
  std::string url;
  PGconn* c = nullptr;
  explicit Conn(std::string u) : url(std::move(u)), c(session_cache().take(url)) {}
  ~Conn() { session_cache().give_back(url, c); }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
};

struct Res {
  PGresult* r;
  explicit Res(PGresult* r) : r(r) {}
  ~Res() { PQclear(r); }
  Res(const Res&) = delete;
  Res& operator=(const Res&) = delete;
};

void check(PGconn* c, PGresult* r, const std::string& sql) {
  const auto st = PQresultStatus(r);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
    const char* m = PQresultErrorMessage(r);
    throw std::runtime_error(fmt::format("SQL failed: {}\n  in: {}", (m && *m) ? m : PQerrorMessage(c), sql));
  }
}

std::string quote_ident(const std::string& name) {
  std::string out = "\"";
  for (char ch : name) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// A new database cloned from the template, named `prefix` with this
// process's id and a random part; gives its name.
std::string create_from_template(const std::string& admin, const std::string& tmpl, const std::string& prefix) {
  std::random_device rd;
  const std::string name = fmt::format("{}_{}_{:08x}", prefix, static_cast<long>(::getpid()), rd());
  Conn conn(admin);
  // A file copy takes a fraction of the time of the default strategy, which
  // writes every page of the template through the log (and leaves them all
  // for the next checkpoint, which every drop waits for).
  const char* strategy = PQserverVersion(conn.c) >= 150000 ? " STRATEGY FILE_COPY" : "";
  const std::string sql =
      fmt::format("CREATE DATABASE {} TEMPLATE {}{}", quote_ident(name), quote_ident(tmpl), strategy);
  // Cloning fails while another session is connected to the template (for
  // example a schema load finishing); that passes, so try a few times.
  for (int attempt = 0;; ++attempt) {
    Res r(PQexec(conn.c, sql.c_str()));
    if (PQresultStatus(r.r) == PGRES_COMMAND_OK) break;
    const std::string msg = PQresultErrorMessage(r.r);
    if (attempt >= 50 || msg.find("being accessed by other users") == std::string::npos) {
      throw std::runtime_error(fmt::format("cannot create test database from template {}: {}", tmpl, msg));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return name;
}

// Drops a database made here, its sessions (the helpers' too) ended first.
void drop_database(const std::string& admin, const std::string& name) {
  session_cache().close(with_database(admin, name));
  try {
    Conn conn(admin);
    const std::string sql = fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", quote_ident(name));
    PQclear(PQexec(conn.c, sql.c_str()));
  } catch (const std::exception&) {
    // The server is gone: nothing left to drop.
  }
}

std::string quote_literal(PGconn* c, const std::string& text) {
  char* q = PQescapeLiteral(c, text.data(), text.size());
  if (!q) throw std::runtime_error(std::string("cannot quote a literal: ") + PQerrorMessage(c));
  std::string out(q);
  PQfreemem(q);
  return out;
}

// The process's database: created once, dropped when the process ends.
class ProcessDatabase {
 public:
  ~ProcessDatabase() { drop(); }

  std::string url() {
    sync::Lock lock(mu_);
    if (!url_.empty()) return url_;
    if (!error_.empty()) throw std::runtime_error(error_);
    try {
      create();
    } catch (const std::exception& e) {
      error_ = e.what();
      throw;
    }
    return url_;
  }

 private:
  void create() HALVO_REQUIRES(mu_) {
    const std::string admin = pg_admin_url();
    const std::string tmpl = pg_template_name();
    if (admin.empty() || tmpl.empty()) throw std::runtime_error("HALVO_TEST_PG_ADMIN_URL / HALVO_TEST_PG_TEMPLATE not set");
    name_ = create_from_template(admin, tmpl, "halvo_test");
    admin_ = admin;
    owner_pid_ = ::getpid();
    url_ = with_database(admin, name_);
  }

  void drop() {
    sync::Lock lock(mu_);
    // A forked child that exits normally must not drop its parent's database.
    if (name_.empty() || ::getpid() != owner_pid_) return;
    drop_database(admin_, name_);
    name_.clear();
  }

  sync::Mutex mu_;
  std::string url_ HALVO_GUARDED_BY(mu_), name_ HALVO_GUARDED_BY(mu_), admin_ HALVO_GUARDED_BY(mu_), error_ HALVO_GUARDED_BY(mu_);
  pid_t owner_pid_ HALVO_GUARDED_BY(mu_) = 0;
};

ProcessDatabase& process_database() {
  // Never destroyed before other statics that may still hold connections: the
  // drop uses WITH (FORCE), so open sessions do not keep the database alive.
  static ProcessDatabase db;
  return db;
}

}  // namespace

std::string pg_admin_url() { return env_or_empty("HALVO_TEST_PG_ADMIN_URL"); }
std::string pg_template_name() { return env_or_empty("HALVO_TEST_PG_TEMPLATE"); }

PgStatus pg_status() {
  PgStatus s;
  const std::string ci = env_or_empty("CI");
  s.required = (ci == "true" || ci == "1");
  if (pg_admin_url().empty()) {
    s.reason = "HALVO_TEST_PG_ADMIN_URL is not set (run the tests through scripts/test)";
  } else if (pg_template_name().empty()) {
    s.reason = "HALVO_TEST_PG_TEMPLATE is not set (run the tests through scripts/test)";
  } else {
    s.available = true;
  }
  return s;
}

std::string fresh_database_url() { return process_database().url(); }

ScratchDatabase::ScratchDatabase() : admin_(pg_admin_url()) {
  const std::string tmpl = pg_template_name();
  if (admin_.empty() || tmpl.empty()) throw std::runtime_error("HALVO_TEST_PG_ADMIN_URL / HALVO_TEST_PG_TEMPLATE not set");
  name_ = create_from_template(admin_, tmpl, "halvo_scratch");
  url_ = with_database(admin_, name_);
}

ScratchDatabase::~ScratchDatabase() { drop_database(admin_, name_); }

void ScratchDatabase::set(const std::string& setting, const std::string& value) {
  Conn conn(admin_);
  const std::string sql = fmt::format("ALTER DATABASE {} SET {} = {}", quote_ident(name_), quote_ident(setting),
                                      quote_literal(conn.c, value));
  Res r(PQexec(conn.c, sql.c_str()));
  check(conn.c, r.r, sql);
}

std::string with_database(const std::string& url, const std::string& dbname) {
  const auto scheme = url.find("://");
  const std::size_t auth_start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t q = url.find('?', auth_start);
  const std::size_t slash = url.find('/', auth_start);
  const std::string query = q == std::string::npos ? "" : url.substr(q);
  const std::size_t end_of_authority = std::min(slash, q == std::string::npos ? url.size() : q);
  return url.substr(0, std::min(end_of_authority, url.size())) + "/" + dbname + query;
}

std::size_t SqlResult::column(const std::string& name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == name) return i;
  }
  throw std::runtime_error("no column " + name);
}

const SqlValue& SqlResult::at(std::size_t r, const std::string& name) const {
  if (r >= rows.size()) throw std::runtime_error(fmt::format("no row {}", r));
  return rows[r][column(name)];
}

void exec_sql(const std::string& url, const std::string& sql) {
  Conn conn(url);
  Res r(PQexec(conn.c, sql.c_str()));
  check(conn.c, r.r, sql);
}

SqlResult query(const std::string& url, const std::string& sql, const std::vector<SqlValue>& params) {
  Conn conn(url);
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  Res r(PQexecParams(conn.c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                     nullptr, 0));
  check(conn.c, r.r, sql);
  SqlResult out;
  const int nf = PQnfields(r.r);
  const int nt = PQntuples(r.r);
  for (int f = 0; f < nf; ++f) out.columns.emplace_back(PQfname(r.r, f));
  for (int t = 0; t < nt; ++t) {
    SqlRow row;
    row.reserve(nf);
    for (int f = 0; f < nf; ++f) {
      if (PQgetisnull(r.r, t, f)) {
        row.emplace_back(std::nullopt);
      } else {
        row.emplace_back(std::string(PQgetvalue(r.r, t, f), PQgetlength(r.r, t, f)));
      }
    }
    out.rows.push_back(std::move(row));
  }
  const char* tuples = PQcmdTuples(r.r);
  out.affected = (tuples && *tuples) ? std::atol(tuples) : 0;
  return out;
}

SqlValue query_value(const std::string& url, const std::string& sql, const std::vector<SqlValue>& params) {
  SqlResult r = query(url, sql, params);
  if (r.rows.empty() || r.rows[0].empty()) return std::nullopt;
  return r.rows[0][0];
}

long count_rows(const std::string& url, const std::string& table, const std::string& where,
                const std::vector<SqlValue>& params) {
  std::string sql = "SELECT count(*) FROM " + table;
  if (!where.empty()) sql += " WHERE " + where;
  const SqlValue v = query_value(url, sql, params);
  return v ? std::atol(v->c_str()) : 0;
}

void truncate_tables(const std::string& url, const std::vector<std::string>& tables) {
  if (tables.empty()) return;
  std::string list;
  for (const auto& t : tables) {
    if (!list.empty()) list += ", ";
    list += t;
  }
  exec_sql(url, "TRUNCATE " + list + " RESTART IDENTITY CASCADE");
}

}  // namespace halvo::test
