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
  // Starts on another database, e.g. a ScratchDatabase with settings of its own.
  struct OnDatabase {
    std::string url;
  };
  explicit LocalRest(OnDatabase database, std::string api_key = "local-test-key");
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

// The same server as a child process (the program halvo-rest-server of this
// build), for tests that need it outside the test process. Stopped (SIGTERM)
// by the destructor.
class LocalRestProcess {
 public:
  // Throws std::runtime_error when the program is missing or does not start.
  explicit LocalRestProcess(std::string database_url, std::string api_key = "local-test-key");
  ~LocalRestProcess();
  LocalRestProcess(const LocalRestProcess&) = delete;
  LocalRestProcess& operator=(const LocalRestProcess&) = delete;

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& api_key() const { return api_key_; }
  int pid() const { return pid_; }
  // SIGTERM and wait; the exit status (0 after a clean stop), -1 when already stopped.
  int stop();

  // Where the program lies in this build.
  static std::string program();

 private:
  std::string api_key_;
  std::string folder_;
  int pid_ = -1;
  int port_ = 0;
};

}  // namespace halvo::test
