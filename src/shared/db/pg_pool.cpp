/*
 * Fills a set-once cell with the database pool, at once or when the pool is first asked for, and
 * hands that pool to callers. Apart from install(), every filling goes through init_locked(),
 * which keeps a failure's text for get() to report. init_lock_ is held for a whole initialisation,
 * cell_lock_ only for short looks at pool_ and last_failure_, so is_set() answers while connection
 * attempts run. Where both are held, init_lock_ is taken first; the reverse order could deadlock.
 */
#include "shared/db/pg_pool.h"

#include <iostream>
#include <thread>

#include "platform/store/store.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::db {

const char* const kPoolNotInitialized = "DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() aufrufen.";
const char* const kStoreFileName = "halvo_supabase_store.json";
const char* const kLastFailurePrefix = " Letzter Fehler: ";

namespace {

Result<std::optional<std::string>> read_url_from_store() {
  HALVO_ASSIGN_OR_RETURN(auto store, store::Store::open(kStoreFileName));
  auto v = store->get("DATABASE_URL");
  // A missing key and a value that is not a string both count as "no URL", not as a store error.
  if (!v || !v->is_string()) return std::optional<std::string>();
  return std::optional<std::string>(v->get<std::string>());
}

}  // namespace

Status PoolCell::init_from_store(const PoolInitHooks& hooks) {
  sync::Lock init(init_lock_);
  return init_locked(hooks);
}

// Success is remembered in initialised_, a failure only as text, so a later init_from_store()
// tries again from the start.
Status PoolCell::init_locked(const PoolInitHooks& hooks) const {
  if (initialised_) return {};
  auto r = initialise(hooks);
  if (!r) {
    sync::Lock cell(cell_lock_);
    last_failure_ = r.error().text();
  }
  return r;
}

void PoolCell::init_on_first_use(PoolInitHooks hooks, std::function<void(const Status&)> done) {
  sync::Lock init(init_lock_);
  // An earlier initialisation still pending is dropped here, and its `done` is never called.
  pending_ = Pending{std::move(hooks), std::move(done)};
  has_pending_.store(true);
}

void PoolCell::run_pending() const {
  if (!has_pending_.load()) return;
  sync::Lock init(init_lock_);  // a caller that comes while it runs waits here
  if (!pending_) return;        // run by the caller before
  const Pending pending = std::move(*pending_);
  pending_.reset();
  auto r = init_locked(pending.hooks);
  // Cleared only after the attempts have ended: a get() that arrives meanwhile still sees true and
  // waits on init_lock_. Cleared earlier, it would let that caller go on and report a missing
  // pool.
  has_pending_.store(false);
  if (pending.done) pending.done(r);
}

Status PoolCell::initialise(const PoolInitHooks& hooks) const {
  auto url = hooks.read_url ? hooks.read_url() : read_url_from_store();
  if (!url) return fail(url.error().context("Store Build Error: "));
  if (!*url) return fail("❌ DATABASE_URL fehlt im Store");

  auto connect = hooks.connect ? hooks.connect
                               : [](const std::string& u) { return Pool::connect_url(u, PoolOptions{}); };
  auto pause = hooks.pause ? hooks.pause : [](std::chrono::seconds s) { std::this_thread::sleep_for(s); };

  std::shared_ptr<Pool> pool;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    auto p = connect(**url);
    if (p) {
      pool = std::move(*p);
      break;
    }
    if (attempt == 3) return fail(p.error().context("❌ DB-Verbindung fehlgeschlagen: "));
    // The shift gives 2 s after the first failure and 4 s after the second; the third returns
    // above without a pause.
    pause(std::chrono::seconds(1 << attempt));
  }

  {
    sync::Lock cell(cell_lock_);
    // Reached when install() filled the cell, since that does not set initialised_.
    if (pool_) return fail("DB_POOL wurde bereits gesetzt");  // the new pool is dropped here
    pool_ = std::move(pool);
  }
  initialised_ = true;
  return {};
}

Status PoolCell::install(std::shared_ptr<Pool> pool) {
  sync::Lock cell(cell_lock_);
  if (pool_) return fail("DB_POOL wurde bereits gesetzt");
  pool_ = std::move(pool);
  return {};
}

Result<std::shared_ptr<Pool>> PoolCell::get() const {
  run_pending();
  sync::Lock cell(cell_lock_);
  if (!pool_) {
    // Why the pool is missing, where an initialisation said so.
    if (last_failure_.empty()) return fail(kPoolNotInitialized);
    return fail(std::string(kPoolNotInitialized) + kLastFailurePrefix + last_failure_);
  }
  return pool_;
}

bool PoolCell::is_set() const {
  sync::Lock cell(cell_lock_);
  return pool_ != nullptr;
}

PoolCell& pg_pool_cell() {
  static PoolCell* cell = new PoolCell();  // lives to the very end of the process
  return *cell;
}

Result<std::shared_ptr<Pool>> get_pg_pool() { return pg_pool_cell().get(); }

Status init_pg_pool_from_store(const PoolInitHooks& hooks) { return pg_pool_cell().init_from_store(hooks); }

namespace {

std::string outcome_line(const Status& r) {
  if (r) return "✅ Database connection pool initialized successfully";
  return "❌ Database connection pool initialization failed: " + r.error().text();
}

}  // namespace

void init_database_at_startup(std::ostream& out, PoolCell& cell, const PoolInitHooks& hooks) {
  out << outcome_line(cell.init_from_store(hooks)) << std::endl;
}

bool defer_database_at_startup(PoolCell& cell, std::function<void(const std::string&)> report,
                               const PoolInitHooks& hooks) {
  auto url = hooks.read_url ? hooks.read_url() : read_url_from_store();
  PoolInitHooks later = hooks;
  // Both outcomes below reuse the result read above, so the store is read once and a URL changed
  // later is not seen.
  later.read_url = [url]() { return url; };
  if (!url || !*url) {
    // Nothing to connect to: the initialisation fails at once, as it says why.
    report(outcome_line(cell.init_from_store(later)));
    return false;
  }
  cell.init_on_first_use(std::move(later), [report = std::move(report)](const Status& r) { report(outcome_line(r)); });
  return true;
}

void init_database_at_startup() { init_database_at_startup(std::cout, pg_pool_cell()); }

}  // namespace halvo::db
