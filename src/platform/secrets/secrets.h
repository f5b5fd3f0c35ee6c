#pragma once
// Secrets at rest: values such as passwords and tokens are kept protected by
// AES-256-GCM under a random per-user key held in a 0600 file in the app data
// folder (created on first use). A protected value is text of the form
//   "halvo-protected:v1:" + base64(12-byte nonce | ciphertext | 16-byte tag)
// so it is recognisably different from a clear value; unprotect() gives a
// clear value (one written before protection existed) back unchanged.
#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.h"

namespace halvo::secrets {

inline constexpr std::string_view kProtectedPrefix = "halvo-protected:v1:";
inline constexpr std::string_view kKeyFileName = "halvo_secret.key";

bool is_protected(std::string_view stored);

// With the key file in paths::app_data_dir().
Result<std::string> protect(std::string_view clear);
Result<std::string> unprotect(std::string_view stored);

// The same with an explicit key file (created 0600, folder 0700, if missing).
class Protector {
 public:
  explicit Protector(std::filesystem::path key_file);
  Result<std::string> protect(std::string_view clear) const;
  // A tampered or foreign value fails with "protected value cannot be
  // decrypted" (the key is never part of a text).
  Result<std::string> unprotect(std::string_view stored) const;
  const std::filesystem::path& key_file() const { return key_file_; }

 private:
  std::filesystem::path key_file_;
};

}  // namespace halvo::secrets
