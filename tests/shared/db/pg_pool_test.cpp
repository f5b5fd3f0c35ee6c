#include "shared/db/pg_pool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <thread>

#include "platform/store/store.h"
#include "testkit/pg.h"
#include "testkit/pgbouncer.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::db {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Recorder {
  std::vector<std::chrono::seconds> pauses;
  int attempts = 0;
  PoolInitHooks hooks(std::optional<std::string> url, int fail_first = 99, std::string store_error = "") {
    PoolInitHooks h;
    h.read_url = [url, store_error]() -> Result<std::optional<std::string>> {
      if (!store_error.empty()) return fail(store_error);
      return url;
    };
    h.connect = [this, fail_first](const std::string& u) -> Result<std::shared_ptr<Pool>> {
      ++attempts;
      if (attempts <= fail_first) return fail("connection refused #" + std::to_string(attempts));
      return Pool::connect_url(u);
    };
    h.pause = [this](std::chrono::seconds s) { pauses.push_back(s); };
    return h;
  }
};

TEST(PgPoolCell, EmptyCellAnswersNotInitialised) {
  PoolCell cell;
  auto p = cell.get();
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().text(), "DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() aufrufen.");
}

TEST(PgPoolCell, MissingUrlFailsAtOnceWithoutAttempts) {
  PoolCell cell;
  Recorder rec;
  auto r = cell.init_from_store(rec.hooks(std::nullopt));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "❌ DATABASE_URL fehlt im Store");
  EXPECT_EQ(rec.attempts, 0);
  EXPECT_TRUE(rec.pauses.empty());
  auto store_err = Recorder().hooks(std::nullopt, 99, "Io(Permission denied: x)");
  EXPECT_EQ(cell.init_from_store(store_err).error().text(), "Store Build Error: Io(Permission denied: x)");
}

TEST(PgPoolCell, ThreeAttemptsWithTwoAndFourSecondPauses) {
  PoolCell cell;
  Recorder rec;
  auto r = cell.init_from_store(rec.hooks("postgres://u@127.0.0.1:1/db"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "❌ DB-Verbindung fehlgeschlagen: connection refused #3");
  EXPECT_EQ(rec.attempts, 3);
  EXPECT_EQ(rec.pauses, (std::vector<std::chrono::seconds>{2s, 4s}));
  EXPECT_FALSE(cell.get());
}

TEST(PgPoolCell, RealClosedPortFailsAfterThreeAttempts) {
  PoolCell cell;
  std::vector<std::chrono::seconds> pauses;
  PoolInitHooks h;
  h.read_url = []() -> Result<std::optional<std::string>> {
    return std::optional<std::string>("postgres://u:hidden-pw@127.0.0.1:1/db");
  };
  h.pause = [&](std::chrono::seconds s) { pauses.push_back(s); };
  auto r = cell.init_from_store(h);
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("❌ DB-Verbindung fehlgeschlagen: ")));
  EXPECT_THAT(r, HasError(HasSubstr("Connection refused")));
  EXPECT_EQ(r.error().text().find("hidden-pw"), std::string::npos);
  EXPECT_EQ(pauses.size(), 2u);
  // An empty or unparsable URL is tried three times as well.
  pauses.clear();
  h.read_url = []() -> Result<std::optional<std::string>> { return std::optional<std::string>(""); };
  EXPECT_FALSE(cell.init_from_store(h));
  EXPECT_EQ(pauses.size(), 2u);
}

// Without a pool every SQL user answers the fixed text; after a failed
// initialisation the text goes on with that failure's own reason, the
// latest one where there were several.
TEST(PgPoolCell, TheMissingPoolSaysWhyTheLastInitialisationFailed) {
  const std::string kText = "DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() aufrufen.";
  struct Case {
    std::string name;
    std::vector<std::function<PoolInitHooks(Recorder&)>> attempts;  // init calls, in order
    std::string expected;
  };
  const auto store_error = [](Recorder& r) { return r.hooks(std::nullopt, 99, "Io(Permission denied: x)"); };
  const auto no_url = [](Recorder& r) { return r.hooks(std::nullopt); };
  const auto refused = [](Recorder& r) { return r.hooks("postgres://u@127.0.0.1:1/db"); };
  const std::vector<Case> cases{
      {"never initialised", {}, kText},
      {"store unreadable", {store_error}, kText + " Letzter Fehler: Store Build Error: Io(Permission denied: x)"},
      {"no URL", {no_url}, kText + " Letzter Fehler: ❌ DATABASE_URL fehlt im Store"},
      {"connection refused", {refused}, kText + " Letzter Fehler: ❌ DB-Verbindung fehlgeschlagen: connection refused #3"},
      {"the latest failure", {refused, no_url}, kText + " Letzter Fehler: ❌ DATABASE_URL fehlt im Store"},
  };
  for (const auto& c : cases) {
    PoolCell cell;
    for (const auto& attempt : c.attempts) {
      Recorder rec;
      EXPECT_FALSE(cell.init_from_store(attempt(rec))) << c.name;
    }
    auto p = cell.get();
    ASSERT_FALSE(p) << c.name;
    EXPECT_EQ(p.error().text(), c.expected) << c.name;
  }
}

// A pooler's refusal reaches the commands: here PgBouncer's of a startup
// parameter it does not know, which the URL names.
TEST(PgPoolCell, APoolersRefusalIsTheReasonGiven) {
  HALVO_REQUIRE_PG();
  HALVO_REQUIRE_PGBOUNCER();
  halvo::test::PgBouncer bouncer;
  const std::string url = bouncer.url_for(halvo::test::fresh_database_url()) + "?options=-c%20search_path%3Dpublic";
  PoolCell cell;
  PoolInitHooks hooks;
  hooks.read_url = [&]() -> Result<std::optional<std::string>> { return std::optional<std::string>(url); };
  hooks.pause = [](std::chrono::seconds) {};
  ASSERT_FALSE(cell.init_from_store(hooks));
  EXPECT_THAT(cell.get(), HasError(StartsWith("DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() "
                                              "aufrufen. Letzter Fehler: ❌ DB-Verbindung fehlgeschlagen: ")));
  EXPECT_THAT(cell.get(), HasError(HasSubstr("unsupported startup parameter: options")));

  // Once a later initialisation succeeds, the pool is there.
  hooks.read_url = [&]() -> Result<std::optional<std::string>> {
    return std::optional<std::string>(bouncer.url_for(halvo::test::fresh_database_url()));
  };
  ASSERT_THAT(cell.init_from_store(hooks), IsOk());
  EXPECT_THAT(cell.get(), IsOk());
}

TEST(PgPoolCell, LaterAttemptSucceedsAndSecondCallIsANoOp) {
  HALVO_REQUIRE_PG();
  PoolCell cell;
  Recorder rec;
  ASSERT_TRUE(cell.init_from_store(rec.hooks(halvo::test::fresh_database_url(), 2)));
  EXPECT_EQ(rec.attempts, 3);
  EXPECT_EQ(rec.pauses, (std::vector<std::chrono::seconds>{2s, 4s}));
  auto pool = cell.get();
  ASSERT_THAT(pool, IsOk());
  EXPECT_EQ((*pool)->query_one("SELECT 7 AS n")->i64("n"), 7);

  Recorder second;
  ASSERT_TRUE(cell.init_from_store(second.hooks(std::nullopt)));
  EXPECT_EQ(second.attempts, 0) << "initialised: nothing read, nothing connected";
  EXPECT_EQ(cell.get()->get(), pool->get());
}

TEST(PgPoolCell, AnInstalledPoolIsNeverReplaced) {
  HALVO_REQUIRE_PG();
  PoolCell cell;
  auto first = Pool::connect_url(halvo::test::fresh_database_url());
  ASSERT_THAT(first, IsOk());
  ASSERT_TRUE(cell.install(*first));
  EXPECT_EQ(cell.install(*first).error().text(), "DB_POOL wurde bereits gesetzt");
  Recorder rec;
  auto r = cell.init_from_store(rec.hooks(halvo::test::fresh_database_url(), 0));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "DB_POOL wurde bereits gesetzt");
  EXPECT_EQ(rec.attempts, 1);
  EXPECT_EQ(cell.get()->get(), first->get());
}

TEST(PgPoolCell, ConcurrentCallsConnectOnce) {
  HALVO_REQUIRE_PG();
  PoolCell cell;
  Recorder rec;
  auto hooks = rec.hooks(halvo::test::fresh_database_url(), 0);
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      if (cell.init_from_store(hooks)) ++ok;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 4);
  EXPECT_EQ(rec.attempts, 1);
}

// The start-up reads the URL at once and leaves the connecting to the pool's
// first user; whoever asks meanwhile waits for the attempts and gets their
// outcome, and the report comes once, when it is known.
TEST(PgPoolCell, TheStartUpLeavesTheConnectingToThePoolsFirstUser) {
  HALVO_REQUIRE_PG();
  struct Case {
    std::string name;
    std::optional<std::string> url;
    int fail_first;
    bool pending;                 // left to the first user
    std::vector<std::string> reported;
    int attempts;                 // once the pool was asked for
    std::string pool;             // what get() gives
  };
  const std::string refused = "DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() aufrufen. Letzter "
                              "Fehler: ❌ DB-Verbindung fehlgeschlagen: connection refused #3";
  const std::vector<Case> cases{
      {"no URL", std::nullopt, 0, false,
       {"❌ Database connection pool initialization failed: ❌ DATABASE_URL fehlt im Store"}, 0,
       "DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() aufrufen. Letzter Fehler: ❌ DATABASE_URL "
       "fehlt im Store"},
      {"a server that answers", halvo::test::fresh_database_url(), 0, true,
       {"✅ Database connection pool initialized successfully"}, 1, "ok"},
      {"one that never does", "postgres://u@127.0.0.1:1/db", 99, true,
       {"❌ Database connection pool initialization failed: ❌ DB-Verbindung fehlgeschlagen: connection refused #3"}, 3,
       refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PoolCell cell;
    Recorder rec;
    std::vector<std::string> reported;
    EXPECT_EQ(defer_database_at_startup(cell, [&](const std::string& l) { reported.push_back(l); },
                                        rec.hooks(c.url, c.fail_first)),
              c.pending);
    EXPECT_EQ(rec.attempts, 0) << "nothing connects at start";
    EXPECT_EQ(reported.empty(), c.pending);
    // Several callers at once: the first runs the attempts, the others wait for them.
    std::vector<std::thread> callers;
    std::vector<std::string> got(3);
    for (auto& g : got) callers.emplace_back([&cell, &g] {
      auto p = cell.get();
      g = p ? "ok" : p.error().text();
    });
    for (auto& t : callers) t.join();
    EXPECT_EQ(got, std::vector<std::string>(3, c.pool));
    EXPECT_EQ(rec.attempts, c.attempts);
    EXPECT_EQ(reported, c.reported);
    (void)cell.get();
    EXPECT_EQ(rec.attempts, c.attempts) << "the attempts run once";
  }
}

// The start-up step against the real store file.
class PgPoolStartup : public ::testing::Test {
 protected:
  halvo::test::ScopedDataDirs dirs_;
};

TEST_F(PgPoolStartup, NoStoredUrlPrintsOneFailureLineWithoutDelay) {
  PoolCell cell;
  std::ostringstream out;
  // The real store and the real connector; only the pauses are watched.
  std::vector<std::chrono::seconds> pauses;
  PoolInitHooks hooks;
  hooks.pause = [&](std::chrono::seconds s) { pauses.push_back(s); };
  init_database_at_startup(out, cell, hooks);
  EXPECT_EQ(out.str(), "❌ Database connection pool initialization failed: ❌ DATABASE_URL fehlt im Store\n");
  EXPECT_TRUE(pauses.empty()) << "no attempt, no pause";
  EXPECT_FALSE(cell.get());
}

TEST_F(PgPoolStartup, NonStringUrlCountsAsMissing) {
  auto store = store::Store::open(kStoreFileName);
  ASSERT_THAT(store, IsOk());
  (*store)->set("DATABASE_URL", 5432);
  ASSERT_TRUE((*store)->save());
  PoolCell cell;
  EXPECT_EQ(cell.init_from_store().error().text(), "❌ DATABASE_URL fehlt im Store");
}

TEST_F(PgPoolStartup, StoredUrlConnectsAndSqlWorks) {
  HALVO_REQUIRE_PG();
  auto store = store::Store::open(kStoreFileName);
  ASSERT_THAT(store, IsOk());
  (*store)->set("DATABASE_URL", halvo::test::fresh_database_url());
  ASSERT_TRUE((*store)->save());
  PoolCell cell;
  std::ostringstream out;
  init_database_at_startup(out, cell);
  EXPECT_EQ(out.str(), "✅ Database connection pool initialized successfully\n");
  auto pool = cell.get();
  ASSERT_THAT(pool, IsOk());
  EXPECT_EQ((*pool)->query_one("SELECT $1::text AS v", {"ok"})->text("v"), "ok");
}

}  // namespace
}  // namespace halvo::db
