#pragma once
// The certificates the HTTP client trusts. By default the system's bundle
// (libcurl's built-in file); a user behind a TLS-inspecting proxy, or with a
// self-hosted service under a private CA, names others in the settings
// OpenSSL's own programs and the curl tool read:
//   SSL_CERT_FILE  a file of PEM certificates, trusted instead of the bundle
//   SSL_CERT_DIR   a folder of certificates named by their hashes (openssl
//                  rehash), trusted besides the file
// Empty values count as unset. libcurl parses the file once for each lane
// and keeps the parsed store (kTrustStoreAge); parsing a bundle of a hundred
// and more certificates for every new connection was most of a TLS burst's
// time. A folder is looked up certificate by certificate, when needed, so it
// is not kept: libcurl reads it afresh. The built-in folder is not read: the
// system's bundle holds the same certificates.
#include <curl/curl.h>

#include <chrono>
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

}  // namespace halvo::http::curl
