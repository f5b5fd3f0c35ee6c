#pragma once
// The process-wide pool DB_POOL: empty until init_pg_pool_from_store()
// succeeds, then set for the rest of the process and never replaced.
//
// The start-up reads the stored URL at once but does not wait for the
// server (defer_database_at_startup): the connection attempts run when the
// pool is first asked for, or on a worker of their own, and whoever asks
// for the pool meanwhile waits for them. So a server that does not answer
// holds up only the calls that need it.
//
// SQL users call get_pg_pool(); before the pool is set it fails at once with
// kPoolNotInitialized ("DB-Pool ist nicht initialisiert. Bitte
// init_pg_pool_from_store() aufrufen."), to which callers add their prefix.
// After a failed initialisation the text goes on with kLastFailurePrefix
// (" Letzter Fehler: ") and that initialisation's error, so a user sees why
// (a refused login, a pooler's refusal, a missing URL).
#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "shared/db/pool.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::db {

extern const char* const kPoolNotInitialized;
extern const char* const kStoreFileName;  // "halvo_supabase_store.json"
extern const char* const kLastFailurePrefix;

// The pool set at start-up, or kPoolNotInitialized.
Result<std::shared_ptr<Pool>> get_pg_pool();

// What the initialisation needs from outside; tests replace the parts.
struct PoolInitHooks {
  // Reads DATABASE_URL: the outer error is the store's own text, an inner
  // nullopt means absent or not a JSON string. Default: the store file
  // halvo_supabase_store.json in the app data folder.
  std::function<Result<std::optional<std::string>>()> read_url;
  // Builds a pool from the URL. Default: Pool::connect_url with 5 connections.
  std::function<Result<std::shared_ptr<Pool>>(const std::string&)> connect;
  // Pauses between attempts (2 s, then 4 s). Default: sleeps.
  std::function<void(std::chrono::seconds)> pause;
};

// One set-once cell with its initialisation lock. The process has one
// (pg_pool_cell()); tests make their own.
class PoolCell {
 public:
  // Runs the initialisation: already initialised -> success without reading
  // anything; otherwise reads DATABASE_URL and makes up to three connection
  // attempts. Errors: "Store Build Error: " + store text,
  // "❌ DATABASE_URL fehlt im Store", "❌ DB-Verbindung fehlgeschlagen: " + the
  // last attempt's text, "DB_POOL wurde bereits gesetzt".
  Status init_from_store(const PoolInitHooks& hooks = {});

  // Puts a ready pool into the empty cell ("DB_POOL wurde bereits gesetzt" when
  // it is set). For tests and tools that connect on their own.
  Status install(std::shared_ptr<Pool> pool);

  // Leaves an initialisation (init_from_store with `hooks`) to the first
  // get() or run_pending(), which hands its outcome to `done`; whoever asks
  // for the pool while it runs waits for it. One left pending before is
  // replaced.
  void init_on_first_use(PoolInitHooks hooks, std::function<void(const Status&)> done);
  // Runs the pending initialisation now, if there is one (else at once).
  void run_pending() const;
  bool has_pending() const { return has_pending_.load(); }

  // The pool, once a pending initialisation has run; else kPoolNotInitialized,
  // followed by the last failed initialisation's error after kLastFailurePrefix.
  Result<std::shared_ptr<Pool>> get() const;
  bool is_set() const;

 private:
  struct Pending {
    PoolInitHooks hooks;
    std::function<void(const Status&)> done;
  };
  // The initialisation proper, with DB_INIT_LOCK held. The cell is set once,
  // by whichever caller runs it first, so get() (const) may run it too.
  Status init_locked(const PoolInitHooks& hooks) const HALVO_REQUIRES(init_lock_);
  Status initialise(const PoolInitHooks& hooks) const HALVO_REQUIRES(init_lock_);

  mutable sync::Mutex init_lock_;  // DB_INIT_LOCK
  mutable bool initialised_ HALVO_GUARDED_BY(init_lock_) = false;
  mutable std::optional<Pending> pending_ HALVO_GUARDED_BY(init_lock_);
  mutable std::atomic<bool> has_pending_{false};  // pending_ is set: looked at without the lock
  mutable sync::Mutex cell_lock_;
  mutable std::shared_ptr<Pool> pool_ HALVO_GUARDED_BY(cell_lock_);  // DB_POOL
  mutable std::string last_failure_ HALVO_GUARDED_BY(cell_lock_);    // the last initialisation's error
};

PoolCell& pg_pool_cell();

// init on the process cell.
Status init_pg_pool_from_store(const PoolInitHooks& hooks = {});

// The start-up database step: runs init_pg_pool_from_store and writes one line
// to `out`: "✅ Database connection pool initialized successfully" or
// "❌ Database connection pool initialization failed: " + the error. Never fails.
void init_database_at_startup(std::ostream& out, PoolCell& cell, const PoolInitHooks& hooks = {});
void init_database_at_startup();  // the process cell, to standard output

// The start-up database step without waiting for the server. DATABASE_URL is
// read now: where the store cannot be read or holds no URL, that failure is
// the outcome at once. Otherwise the connection attempts are left to the
// cell's first user (PoolCell::init_on_first_use), with the URL read now.
// `report` gets the line init_database_at_startup writes (without its line
// break) when the outcome is known. True when the attempts were left pending.
bool defer_database_at_startup(PoolCell& cell, std::function<void(const std::string&)> report,
                               const PoolInitHooks& hooks = {});

}  // namespace halvo::db
