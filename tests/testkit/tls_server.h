#pragma once
// A loopback HTTPS server for tests and benchmarks, with a certificate
// authority of its own made by the openssl tool:
//
//   halvo::test::TestAuthority ca(dir.path());   // dir/ca.pem, dir/server.pem, dir/server.key
//   halvo::test::TlsServer server(ca);           // https://127.0.0.1:<port>, any GET answers "ok"
//   ... SSL_CERT_FILE=ca.ca_file() trusts it ...
//
// The server certificate names 127.0.0.1 and localhost. The server answers
// every GET with 200 and "ok" and counts the requests; it serves `threads`
// connections at once (at least as many as a test opens together) and stops
// in its destructor.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace halvo::test {

class TestAuthority {
 public:
  // Makes the authority and a server certificate signed by it in `dir`;
  // throws when openssl fails.
  explicit TestAuthority(const std::filesystem::path& dir, const std::string& name = "Halvo Test CA");
  // The files an earlier TestAuthority made in `dir`.
  static TestAuthority made_in(const std::filesystem::path& dir);

  const std::filesystem::path& ca_file() const { return ca_; }
  const std::filesystem::path& cert_file() const { return cert_; }
  const std::filesystem::path& key_file() const { return key_; }
  // A folder holding only the authority, named by its hash (SSL_CERT_DIR's form).
  const std::filesystem::path& ca_dir() const { return ca_dir_; }

 private:
  TestAuthority() = default;
  std::filesystem::path ca_, cert_, key_, ca_dir_;
};

class TlsServer {
 public:
  explicit TlsServer(const TestAuthority& authority, int threads = 32);
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  int port() const { return port_; }
  std::string base_url() const;  // "https://127.0.0.1:<port>"
  int requests() const { return requests_.load(); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  std::atomic<int> requests_{0};
};

}  // namespace halvo::test
