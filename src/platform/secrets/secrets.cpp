#include "platform/secrets/secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "platform/files/stale_temporaries.h"
#include "platform/paths/paths.h"
#include "support/crypto.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::secrets {
namespace fs = std::filesystem;
namespace {

constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
using Key = std::array<unsigned char, kKeySize>;

constexpr std::string_view kUndecryptable = "protected value cannot be decrypted";

Result<Key> read_key(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(fmt::format("Cannot read the secret key file {}: {}", file.string(), std::strerror(errno)));
  Key key{};
  unsigned char extra;
  ssize_t n = ::read(fd, key.data(), key.size());
  ssize_t more = ::read(fd, &extra, 1);
  ::close(fd);
  if (n != static_cast<ssize_t>(kKeySize) || more != 0)
    return fail(fmt::format("The secret key file is damaged: {}", file.string()));
  return key;
}

// Creates the key file with a fresh random key unless one exists; two
// processes racing here end up with the same key (the first link wins).
Result<Key> load_or_create_key(const fs::path& file) {
  if (::access(file.c_str(), F_OK) == 0) return read_key(file);
  HALVO_TRY(paths::ensure_private_dir(file.parent_path()));
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return fail("No random source for a secret key");
  static std::atomic<unsigned> counter{0};
  fs::path tmp = file.parent_path() / fmt::format(".{}.tmp-{}-{}", file.filename().string(), ::getpid(), counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(fmt::format("Cannot create the secret key file {}: {}", file.string(), std::strerror(errno)));
  bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    ::unlink(tmp.c_str());
    return fail(fmt::format("Cannot write the secret key file {}", file.string()));
  }
  int linked = ::link(tmp.c_str(), file.c_str());
  int err = errno;
  ::unlink(tmp.c_str());
  if (linked != 0) {
    if (err == EEXIST) return read_key(file);
    return fail(fmt::format("Cannot create the secret key file {}: {}", file.string(), std::strerror(err)));
  }
  return key;
}

// The keys loaded so far, by key file; never destroyed.
struct KeyCache {
  sync::Mutex mutex;
  std::map<fs::path, Key> keys HALVO_GUARDED_BY(mutex);
};

Result<Key> key_for(const fs::path& file) {
  static auto* cache = new KeyCache;
  sync::Lock lock(cache->mutex);
  if (auto it = cache->keys.find(file); it != cache->keys.end()) return it->second;
  files::remove_stale_temporaries(file);  // a creation interrupted earlier may have left the key in one
  auto key = load_or_create_key(file);
  if (key) cache->keys.emplace(file, *key);
  return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Result<fs::path> default_key_file() {
  HALVO_ASSIGN_OR_RETURN(auto dir, paths::app_data_dir());
  return dir / std::string(kKeyFileName);
}

}  // namespace

bool is_protected(std::string_view stored) { return stored.starts_with(kProtectedPrefix); }

Protector::Protector(fs::path key_file) : key_file_(std::move(key_file)) {}

Result<std::string> Protector::protect(std::string_view clear) const {
  HALVO_ASSIGN_OR_RETURN(auto key, key_for(key_file_));
  std::string out(kNonceSize + clear.size() + kTagSize, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  auto* cipher = nonce + kNonceSize;
  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return fail("No random source for a nonce");
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  const auto* aad = reinterpret_cast<const unsigned char*>(kProtectedPrefix.data());
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad, static_cast<int>(kProtectedPrefix.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(clear.data()),
                              static_cast<int>(clear.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + clear.size()) == 1;
  if (!ok) return fail("The value cannot be protected");
  return std::string(kProtectedPrefix) + crypto::base64_encode(out);
}

Result<std::string> Protector::unprotect(std::string_view stored) const {
  if (!is_protected(stored)) return std::string(stored);  // written before protection, or never protected
  auto raw = crypto::base64_decode(stored.substr(kProtectedPrefix.size()));
  if (!raw || raw->size() < kNonceSize + kTagSize) return fail(std::string(kUndecryptable));
  HALVO_ASSIGN_OR_RETURN(auto key, key_for(key_file_));
  const auto* nonce = reinterpret_cast<const unsigned char*>(raw->data());
  const auto* cipher = nonce + kNonceSize;
  size_t cipher_len = raw->size() - kNonceSize - kTagSize;
  std::string clear(cipher_len, '\0');
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  const auto* aad = reinterpret_cast<const unsigned char*>(kProtectedPrefix.data());
  std::array<unsigned char, kTagSize> tag{};
  std::memcpy(tag.data(), cipher + cipher_len, kTagSize);
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad, static_cast<int>(kProtectedPrefix.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()), &len, cipher,
                              static_cast<int>(cipher_len)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()) + len, &len) == 1;
  if (!ok) return fail(std::string(kUndecryptable));
  return clear;
}

Result<std::string> protect(std::string_view clear) {
  HALVO_ASSIGN_OR_RETURN(auto file, default_key_file());
  return Protector(file).protect(clear);
}

Result<std::string> unprotect(std::string_view stored) {
  if (!is_protected(stored)) return std::string(stored);
  HALVO_ASSIGN_OR_RETURN(auto file, default_key_file());
  return Protector(file).unprotect(stored);
}

}  // namespace halvo::secrets
