#pragma once
// The local REST and object-storage server (tools/rest_server) on this test
// process's own database, started in-process.
//
//   TEST(Sessions, Insert) {
//     HALVO_REQUIRE_PG();
//     halvo::test::ScopedDataDirs dirs;        // a private app data folder
//     halvo::test::LocalRest rest;             // listening; key checked
//     rest.write_supabase_store();             // SUPABASE_URL / SUPABASE_KEY in the store file
//     ... run the command ...
//     auto seen = rest.server().requests();    // what the client sent
//   }
#include <string>

#include "rest_server/rest_server.h"

namespace halvo::test {

class LocalRest {
 public:
  // Starts on fresh_database_url() (throws std::runtime_error when it cannot).
  explicit LocalRest(std::string api_key = "local-test-key");
  ~LocalRest();

  rest_server::RestServer& server() { return server_; }
  std::string base_url() const { return server_.base_url(); }  // the SUPABASE_URL
  const std::string& api_key() const { return server_.api_key(); }
  std::string database_url() const { return database_url_; }

  // Sets SUPABASE_URL and SUPABASE_KEY in halvo_supabase_store.json of the
  // current app data folder (use ScopedDataDirs first) and saves it.
  void write_supabase_store() const;

 private:
  std::string database_url_;
  rest_server::RestServer server_;
};

}  // namespace halvo::test
