#include "platform/http/trust_store.h"

#include <atomic>
#include <string>

#include "platform/env/settings.h"

namespace halvo::http::curl {

namespace {

std::atomic<const SystemCertificates*> g_system{nullptr};

}  // namespace

void use_system_certificates(const SystemCertificates* system) { g_system.store(system); }

void trust_certificates(CURL* easy, const env::Settings& settings) {
  // libcurl copies the texts it is given.
  const SystemCertificates* system = g_system.load();
  const auto file = settings.get_non_empty(kCertFileSetting);
  const auto dir = settings.get_non_empty(kCertDirSetting);
  if (file)
    curl_easy_setopt(easy, CURLOPT_CAINFO, file->c_str());
  else if (system)
    curl_easy_setopt(easy, CURLOPT_CAINFO, system->bundle.c_str());
  const char* folder = nullptr;
  if (dir) {
    folder = dir->c_str();
  } else if (file) {
    // The user's file replaces the system's bundle only: the system's folder
    // stays trusted beside it, as OpenSSL reads the two.
    if (system)
      folder = system->folder.c_str();
    else
      curl_easy_getinfo(easy, CURLINFO_CAPATH, &folder);
  }
  curl_easy_setopt(easy, CURLOPT_CAPATH, folder);
  curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, static_cast<long>(kTrustStoreAge.count()));
}

}  // namespace halvo::http::curl
