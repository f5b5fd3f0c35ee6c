#pragma once
// The parts a sync test runs against: a private data folder with the Oura token and the
// database settings in their store files, the local REST server on the test database, the
// loopback Oura API, and the environment pointing at both.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "domains/health/oura/sync/oura_api.h"
#include "fake_oura.h"
#include "platform/env/env.h"
#include "platform/store/store.h"
#include "testkit/local_rest.h"
#include "testkit/outside.h"
#include "testkit/pg.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"
#include "testkit/test_pool.h"

namespace halvo::oura {

class OuraSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    dirs_ = std::make_unique<test::ScopedDataDirs>();
    rest_ = std::make_unique<test::LocalRest>();
    test::truncate_tables(rest_->database_url(), {"oura_data"});
    test::use_test_pg_pool();
    rest_->write_supabase_store();
    envs_.push_back(std::make_unique<env::ScopedOverride>("SUPABASE_URL", rest_->base_url()));
    envs_.push_back(std::make_unique<env::ScopedOverride>("SUPABASE_KEY", rest_->api_key()));
    envs_.push_back(std::make_unique<env::ScopedOverride>("HALVO_OURA_BASE_URL", oura_.base_url()));
    set_token(oura_.token());
  }

  void set_token(const json::Value& value) {
    auto store = store::Store::open(kOuraStoreFile);
    ASSERT_THAT(store, IsOk());
    (*store)->set(std::string(kOuraTokenKey), value);
    ASSERT_TRUE((*store)->save());
  }
  void remove_token() {
    auto store = store::Store::open(kOuraStoreFile);
    ASSERT_THAT(store, IsOk());
    (*store)->remove(kOuraTokenKey);
  }

  std::string sql(const std::string& statement) {
    return test::query_value(rest_->database_url(), statement).value_or("<null>");
  }
  void exec(const std::string& statement) { test::exec_sql(rest_->database_url(), statement); }

  // Requests the REST server received for oura_data with this method.
  std::size_t rest_requests(const std::string& method) {
    std::size_t n = 0;
    for (const auto& r : rest_->server().requests())
      if (r.method == method) ++n;
    return n;
  }

  std::unique_ptr<test::ScopedDataDirs> dirs_;
  std::unique_ptr<test::LocalRest> rest_;
  test::FakeOura oura_;
  std::vector<std::unique_ptr<env::ScopedOverride>> envs_;
};

}  // namespace halvo::oura
