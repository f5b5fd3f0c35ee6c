/*
 * Reads a table of the process's test database over the local REST server, then checks that the
 * address and key which the server writes to the Supabase store can be read back. The table is
 * made before the request and dropped at the end, because the database is shared by the whole
 * process.
 */
#include "testkit/local_rest.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/store/store.h"
#include "testkit/pg.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::test {
namespace {

TEST(TestLocalRest, ServesTheProcessDatabaseAndWritesTheStore) {
  HALVO_REQUIRE_PG();
  ScopedDataDirs dirs;
  LocalRest rest;
  exec_sql(rest.database_url(), "DROP TABLE IF EXISTS testkit_rest; CREATE TABLE testkit_rest (v int); INSERT INTO testkit_rest VALUES (5)");
  httplib::Client c("127.0.0.1", rest.server().port());
  auto r = c.Get("/rest/v1/testkit_rest?select=v", httplib::Headers{{"apikey", rest.api_key()}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"([{"v":5}])");
  rest.write_supabase_store();
  auto store = store::Store::open("halvo_supabase_store.json");
  ASSERT_THAT(store, IsOk());
  EXPECT_EQ((*store)->get("SUPABASE_URL"), json::Value(rest.base_url()));
  EXPECT_EQ((*store)->get("SUPABASE_KEY"), json::Value(rest.api_key()));
  exec_sql(rest.database_url(), "DROP TABLE testkit_rest");
}

}  // namespace
}  // namespace halvo::test
