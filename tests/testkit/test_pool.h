#pragma once
// Puts a pool on this test process's own database into the process-wide
// DB_POOL, once per process, so code that calls db::get_pg_pool() runs against
// the test server. Header-only: include it only in test binaries that link
// halvo_shared (every area from shared upwards).
//
//   TEST(Settings, Loads) {
//     HALVO_REQUIRE_PG();
//     auto pool = halvo::test::use_test_pg_pool();
//     ...
//   }
//
// install_pool_on puts a pool on any URL into a cell of the test's own.
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "shared/db/pg_pool.h"
#include "testkit/pg.h"

namespace halvo::test {

inline std::shared_ptr<db::Pool> use_test_pg_pool() {
  static std::shared_ptr<db::Pool> pool = [] {
    auto p = db::Pool::connect_url(fresh_database_url());
    if (!p) throw std::runtime_error("test pool: " + p.error().text());
    auto installed = db::pg_pool_cell().install(*p);
    if (!installed) {
      // Someone set DB_POOL already (the start-up ran in this process): use it.
      auto existing = db::get_pg_pool();
      if (!existing) throw std::runtime_error("test pool: " + installed.error().text());
      return *existing;
    }
    return *p;
  }();
  return pool;
}

// A pool on `url` in `cell`; false, with a test failure, when it does not
// connect (so a loop over several targets goes on with the next).
inline bool install_pool_on(db::PoolCell& cell, const std::string& url) {
  auto pool = db::Pool::connect_url(url);
  if (!pool) {
    ADD_FAILURE() << "no pool on " << url << ": " << pool.error();
    return false;
  }
  auto installed = cell.install(*pool);
  if (!installed) ADD_FAILURE() << installed.error();
  return installed.has_value();
}

}  // namespace halvo::test
