// The certificates the client trusts: the system's bundle, or the file and
// the folder that SSL_CERT_FILE and SSL_CERT_DIR name, checked against a
// loopback TLS server under an authority of the test's own.
#include "platform/http/trust_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/env/env.h"
#include "platform/http/http.h"
#include "testkit/temp.h"
#include "testkit/tls_server.h"

namespace halvo::http {
namespace {

struct Case {
  std::string what;
  std::optional<std::string> file, folder;  // nullopt: not set
  bool trusted;
};

class TrustedCertificates : public ::testing::Test {
 protected:
  static std::filesystem::path made(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    return dir;
  }

  // Each case's settings, one request to the server, and whether it went through.
  void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      env::ScopedOverride file(std::string(curl::kCertFileSetting), c.file);
      env::ScopedOverride folder(std::string(curl::kCertDirSetting), c.folder);
      const int before = server.requests();
      auto r = curl_client()->send(Request::get(server.base_url() + "/x"));
      if (c.trusted) {
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "ok");
        EXPECT_EQ(server.requests(), before + 1);
      } else {
        ASSERT_FALSE(r) << "status " << r->status;
        EXPECT_NE(r.error().text().find("error trying to connect: SSL certificate problem"), std::string::npos)
            << r.error();
        EXPECT_EQ(server.requests(), before);
      }
    }
  }

  test::TempDir dir;
  const test::TestAuthority ours{made(dir / "ours")};
  const test::TestAuthority other{made(dir / "other"), "Another Test CA"};
  test::TlsServer server{ours};
};

TEST_F(TrustedCertificates, TheFileAndTheFolderTheSettingsNameAreTrusted) {
  check({
      {"the system's bundle alone", std::nullopt, std::nullopt, false},
      {"SSL_CERT_FILE naming the authority", ours.ca_file().string(), std::nullopt, true},
      {"SSL_CERT_FILE naming another authority", other.ca_file().string(), std::nullopt, false},
      {"SSL_CERT_DIR holding the authority", std::nullopt, ours.ca_dir().string(), true},
      {"SSL_CERT_DIR beside a file of another authority", other.ca_file().string(), ours.ca_dir().string(), true},
      {"SSL_CERT_DIR holding another authority", std::nullopt, other.ca_dir().string(), false},
      {"empty values count as unset", "", "", false},
  });
}

// A file of the user's replaces the system's bundle, not the system's folder: a
// user who names the authority of a self-hosted service still reaches the
// services the system vouches for, as OpenSSL's programs and the curl tool do.
TEST_F(TrustedCertificates, TheSystemsFolderStaysTrustedBesideTheUsersFile) {
  // The system's folder, as far as this test is concerned, vouches for our server.
  const curl::SystemCertificates system{"/etc/ssl/certs/ca-certificates.crt", ours.ca_dir().string()};
  curl::use_system_certificates(&system);
  check({
      {"a file of another authority beside the system's folder", other.ca_file().string(), std::nullopt, true},
      {"a folder of the user's in place of the system's", other.ca_file().string(), other.ca_dir().string(), false},
  });
  curl::use_system_certificates(nullptr);
}

}  // namespace
}  // namespace halvo::http
