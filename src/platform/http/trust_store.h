#pragma once
// The certificates the HTTP client trusts. By default the system's bundle
// (libcurl's built-in file); a user behind a TLS-inspecting proxy, or with a
// self-hosted service under a private CA, names others in the settings
// OpenSSL's own programs and the curl tool read:
//   SSL_CERT_FILE  a file of PEM certificates, trusted instead of the
//                  system's bundle; the system's folder stays trusted beside it
//   SSL_CERT_DIR   a folder of certificates named by their hashes (openssl
//                  rehash), trusted instead of the system's folder
// Empty values count as unset. libcurl parses the file once for each lane
// and keeps the parsed store (kTrustStoreAge) while no folder is named;
// parsing a bundle of a hundred and more certificates for every new
// connection was most of a TLS burst's time. Without either setting the
// system's folder is not read: the system's bundle holds the same
// certificates, and the store stays kept. A folder is looked up certificate
// by certificate, when a chain needs one, so a small file beside it stays
// cheap.
#include <curl/curl.h>

#include <chrono>
#include <string>
#include <string_view>

namespace halvo::env {
class Settings;
}

namespace halvo::http::curl {

inline constexpr std::string_view kCertFileSetting = "SSL_CERT_FILE";
inline constexpr std::string_view kCertDirSetting = "SSL_CERT_DIR";
// How long a lane keeps the parsed certificates before it reads the file again.
inline constexpr std::chrono::seconds kTrustStoreAge{3600};

// Sets the certificates `settings` name on a transfer.
void trust_certificates(CURL* easy, const env::Settings& settings);

// What stands for the system's certificates (libcurl's built-in bundle and
// folder) in tests and benchmarks, whose servers the system does not vouch
// for; null restores the built-in ones. It must outlive its use.
struct SystemCertificates {
  std::string bundle;
  std::string folder;
};
void use_system_certificates(const SystemCertificates* system);

}  // namespace halvo::http::curl
