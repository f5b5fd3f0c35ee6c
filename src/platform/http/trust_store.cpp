#include "platform/http/trust_store.h"

#include <string>

#include "platform/env/settings.h"

namespace halvo::http::curl {

void trust_certificates(CURL* easy, const env::Settings& settings) {
  // libcurl copies the texts it is given.
  if (auto file = settings.get_non_empty(kCertFileSetting)) curl_easy_setopt(easy, CURLOPT_CAINFO, file->c_str());
  const auto dir = settings.get_non_empty(kCertDirSetting);
  curl_easy_setopt(easy, CURLOPT_CAPATH, dir ? dir->c_str() : nullptr);
  curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, static_cast<long>(kTrustStoreAge.count()));
}

}  // namespace halvo::http::curl
