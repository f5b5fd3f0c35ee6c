// The two sides of bench/tls_trust_store.sh: a loopback TLS server behind
// a delaying relay, and one first burst of parallel requests through the
// application's HTTP client.
//
//   tls_burst make DIR                 a test authority and server certificate in DIR
//   tls_burst serve DIR DELAY_MS       serves https on a relay that holds every chunk
//                                      DELAY_MS each way (a new connection's first
//                                      bytes one round trip more: its TCP handshake);
//                                      prints "port N", serves until stdin ends
//   tls_burst burst URL COUNT          COUNT GETs at once, the first of the process
//                                      (every connection new); prints the burst's
//                                      milliseconds, fails unless all answer 200
//
// The client trusts what SSL_CERT_FILE and SSL_CERT_DIR name, as the application does;
// TLS_BURST_SYSTEM_BUNDLE, where set, stands for the system's bundle (the test
// authority is not in the real one).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/http/http.h"
#include "platform/http/trust_store.h"
#include "testkit/tcp_relay.h"
#include "testkit/tls_server.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: tls_burst make DIR | serve DIR DELAY_MS | burst URL COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  if (mode == "make") {
    halvo::test::TestAuthority authority(argv[2]);
    return 0;
  }
  if (mode == "serve" && argc == 4) {
    const auto authority = halvo::test::TestAuthority::made_in(argv[2]);
    const std::chrono::milliseconds delay(std::stol(argv[3]));
    halvo::test::TlsServer server(authority, 64);
    halvo::test::TcpRelay relay("127.0.0.1", server.port(), delay);
    relay.charge_handshakes(2 * delay);
    std::printf("port %d\n", relay.port());
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
  }
  if (mode == "burst" && argc == 4) {
    const std::string url = argv[2];
    const int count = std::stoi(argv[3]);
    std::vector<halvo::http::Request> requests;
    for (int i = 0; i < count; ++i) requests.push_back(halvo::http::Request::get(url + "/r/" + std::to_string(i)));
    halvo::http::curl::SystemCertificates system;
    if (const char* bundle = std::getenv("TLS_BURST_SYSTEM_BUNDLE")) {
      system = {bundle, "/etc/ssl/certs"};
      halvo::http::curl::use_system_certificates(&system);
    }
    auto client = halvo::http::curl_client();
    const auto start = std::chrono::steady_clock::now();
    auto results = client->send_all(requests);
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto& r : results) {
      if (!r) {
        std::fprintf(stderr, "tls_burst: %s\n", r.error().text().c_str());
        return 1;
      }
      if (r->status != 200) {
        std::fprintf(stderr, "tls_burst: status %d\n", r->status);
        return 1;
      }
    }
    std::printf("%.1f\n", ms);
    return 0;
  }
  return usage();
}
