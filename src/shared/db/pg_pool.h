#pragma once
// The process-wide pool DB_POOL: empty until init_pg_pool_from_store()
// succeeds, then set for the rest of the process and never replaced.
//
// SQL users call get_pg_pool(); before the pool is set it fails at once with
// kPoolNotInitialized ("DB-Pool ist nicht initialisiert. Bitte
// init_pg_pool_from_store() aufrufen."), to which callers add their prefix.
// After a failed initialisation the text goes on with kLastFailurePrefix
// (" Letzter Fehler: ") and that initialisation's error, so a user sees why
// (a refused login, a pooler's refusal, a missing URL).
#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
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

  // The pool; else kPoolNotInitialized, followed by the last failed
  // initialisation's error after kLastFailurePrefix.
  Result<std::shared_ptr<Pool>> get() const;
  bool is_set() const;

 private:
  Status initialise(const PoolInitHooks& hooks) HALVO_REQUIRES(init_lock_);

  sync::Mutex init_lock_;       // DB_INIT_LOCK
  bool initialised_ HALVO_GUARDED_BY(init_lock_) = false;
  mutable sync::Mutex cell_lock_;
  std::shared_ptr<Pool> pool_ HALVO_GUARDED_BY(cell_lock_);  // DB_POOL
  std::string last_failure_ HALVO_GUARDED_BY(cell_lock_);    // the last initialisation's error
};

PoolCell& pg_pool_cell();

// init on the process cell.
Status init_pg_pool_from_store(const PoolInitHooks& hooks = {});

// The start-up database step: runs init_pg_pool_from_store and writes one line
// to `out`: "✅ Database connection pool initialized successfully" or
// "❌ Database connection pool initialization failed: " + the error. Never fails.
void init_database_at_startup(std::ostream& out, PoolCell& cell, const PoolInitHooks& hooks = {});
void init_database_at_startup();  // the process cell, to standard output

}  // namespace halvo::db
