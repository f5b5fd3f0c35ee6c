#pragma once
// The outside world of a room that keeps data in the database, for tests:
// test::outside() (or the parts given) with a pool cell, by default the
// process's, where test::use_test_pg_pool() puts the test pool (and which is
// empty otherwise). Header-only: include it only in test binaries that link
// halvo_shared.
#include "platform/outside/outside.h"
#include "shared/db/outside.h"
#include "shared/db/pg_pool.h"
#include "testkit/outside.h"

namespace halvo::test {

inline db::Outside db_outside(const Outside& parts = outside(), const db::PoolCell& cell = db::pg_pool_cell()) {
  return db::Outside(parts, cell);
}

}  // namespace halvo::test
