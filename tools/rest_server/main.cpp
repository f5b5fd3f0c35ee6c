// halvo-rest-server: the local stand-in for the hosted REST interface and its
// object storage, serving a PostgreSQL database on loopback.
//
//   halvo-rest-server --database-url postgres://... [--port N] [--host 127.0.0.1]
//                     [--header-timeout SECONDS]   (HALVO_REST_HEADER_TIMEOUT_SECS, default 10)
//
// The API key comes from the environment (HALVO_REST_API_KEY) so it does not
// show in process listings; --api-key-file reads it from a file instead. When
// listening, one line "listening on http://HOST:PORT" goes to standard output.
// SIGINT or SIGTERM stop the server.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "rest_server/rest_server.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Local REST and object-storage server on PostgreSQL"};
  halvo::rest_server::Options options;
  std::string key_file;
  std::string port_file;
  cli.add_option("--database-url", options.database_url, "libpq URL of the database to serve")
      ->envname("HALVO_REST_DATABASE_URL")
      ->required();
  cli.add_option("--host", options.host, "address to listen on")->capture_default_str();
  cli.add_option("--port", options.port, "port to listen on (0: a free one)")->capture_default_str();
  cli.add_option("--header-timeout", options.limits.header_timeout_seconds,
                 "seconds a connection may take to send a whole request head (0: no bound)")
      ->envname("HALVO_REST_HEADER_TIMEOUT_SECS")
      ->capture_default_str();
  cli.add_option("--api-key-file", key_file, "file holding the API key (else HALVO_REST_API_KEY)");
  cli.add_option("--port-file", port_file, "write the port chosen into this file");
  CLI11_PARSE(cli, argc, argv);

  if (!key_file.empty()) {
    std::ifstream in(key_file);
    if (!in) {
      std::cerr << "cannot read " << key_file << "\n";
      return 2;
    }
    std::getline(in, options.api_key);
  } else if (const char* k = std::getenv("HALVO_REST_API_KEY")) {
    options.api_key = k;
  }
  if (options.api_key.empty()) {
    std::cerr << "no API key: set HALVO_REST_API_KEY or pass --api-key-file\n";
    return 2;
  }

  halvo::rest_server::RestServer server(options);
  if (auto e = server.start(); !e.empty()) {
    std::cerr << "halvo-rest-server: " << e << "\n";
    return 1;
  }
  if (!port_file.empty()) {
    std::ofstream(port_file) << server.port() << "\n";
  }
  std::cout << "listening on " << server.base_url() << std::endl;

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.stop();
  return 0;
}
