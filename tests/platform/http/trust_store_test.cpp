// The certificates the client trusts: the system's bundle, or the file and
// the folder that SSL_CERT_FILE and SSL_CERT_DIR name, checked against a
// loopback TLS server under an authority of the test's own.
#include "platform/http/trust_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/env/env.h"
#include "platform/http/http.h"
#include "testkit/temp.h"
#include "testkit/tls_server.h"

namespace halvo::http {
namespace {

TEST(TrustedCertificates, TheFileAndTheFolderTheSettingsNameAreTrusted) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "ours");
  std::filesystem::create_directories(dir / "other");
  const test::TestAuthority ours(dir / "ours");
  const test::TestAuthority other(dir / "other", "Another Test CA");
  test::TlsServer server(ours);
  struct Case {
    std::string what;
    std::optional<std::string> file, folder;  // nullopt: not set
    bool trusted;
  } cases[] = {
      {"the system's bundle alone", std::nullopt, std::nullopt, false},
      {"SSL_CERT_FILE naming the authority", ours.ca_file().string(), std::nullopt, true},
      {"SSL_CERT_FILE naming another authority", other.ca_file().string(), std::nullopt, false},
      {"SSL_CERT_DIR holding the authority", std::nullopt, ours.ca_dir().string(), true},
      {"SSL_CERT_DIR beside a file of another authority", other.ca_file().string(), ours.ca_dir().string(), true},
      {"SSL_CERT_DIR holding another authority", std::nullopt, other.ca_dir().string(), false},
      {"empty values count as unset", "", "", false},
  };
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
      EXPECT_NE(r.error().find("error trying to connect: SSL certificate problem"), std::string::npos) << r.error();
      EXPECT_EQ(server.requests(), before);
    }
  }
}

// A file of the user's replaces the system's bundle, not the system's folder: a
// user who names the authority of a self-hosted service still reaches the
// services the system vouches for, as OpenSSL's programs and the curl tool do.
TEST(TrustedCertificates, TheSystemsFolderStaysTrustedBesideTheUsersFile) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "ours");
  std::filesystem::create_directories(dir / "other");
  const test::TestAuthority ours(dir / "ours");
  const test::TestAuthority other(dir / "other", "Another Test CA");
  test::TlsServer server(ours);
  // The system's folder, as far as this test is concerned, vouches for our server.
  const curl::SystemCertificates system{"/etc/ssl/certs/ca-certificates.crt", ours.ca_dir().string()};
  curl::use_system_certificates(&system);
  struct Case {
    std::string what;
    std::optional<std::string> file, folder;
    bool trusted;
  } cases[] = {
      {"a file of another authority beside the system's folder", other.ca_file().string(), std::nullopt, true},
      {"a folder of the user's in place of the system's", other.ca_file().string(), other.ca_dir().string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env::ScopedOverride file(std::string(curl::kCertFileSetting), c.file);
    env::ScopedOverride folder(std::string(curl::kCertDirSetting), c.folder);
    auto r = curl_client()->send(Request::get(server.base_url() + "/x"));
    if (c.trusted) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->status, 200);
    } else {
      ASSERT_FALSE(r) << "status " << r->status;
      EXPECT_NE(r.error().find("SSL certificate problem"), std::string::npos) << r.error();
    }
  }
  curl::use_system_certificates(nullptr);
}

}  // namespace
}  // namespace halvo::http
