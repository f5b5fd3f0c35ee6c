#include "platform/secrets/secrets.h"

#include <gtest/gtest.h>

#include "platform/env/env.h"
#include "platform/paths/scratch.h"
#include "testkit/result_matchers.h"

namespace halvo::secrets {
namespace {

using platform_test::Scratch;
using platform_test::mode_of;

TEST(SecretsTest, RoundTripWithAKeyFileMadeOnFirstUse) {
  Scratch s;
  Protector p(s / "data/halvo_secret.key");
  for (std::string clear : {std::string("hunter2"), std::string(), std::string("ümlaut €"), std::string(10000, 'z'),
                            std::string("nul\0inside", 10)}) {
    auto sealed = p.protect(clear);
    ASSERT_THAT(sealed, IsOk());
    EXPECT_TRUE(is_protected(*sealed));
    EXPECT_EQ(sealed->find(clear.empty() ? "\x01" : clear), std::string::npos);
    EXPECT_EQ(p.unprotect(*sealed).value(), clear);
  }
  EXPECT_EQ(mode_of(s / "data/halvo_secret.key"), 0600u);
  EXPECT_EQ(mode_of(s / "data"), 0700u);
  EXPECT_EQ(std::filesystem::file_size(s / "data/halvo_secret.key"), 32u);
  // Two protections of one value differ (fresh nonce each time).
  EXPECT_NE(p.protect("same").value(), p.protect("same").value());
  // Another protector on the same file reads the value.
  auto sealed = p.protect("shared").value();
  EXPECT_EQ(Protector(s / "data/halvo_secret.key").unprotect(sealed).value(), "shared");
}

TEST(SecretsTest, ClearValuesWrittenEarlierReadAsThemselves) {
  Scratch s;
  Protector p(s / "key");
  EXPECT_EQ(p.unprotect("plain-password").value(), "plain-password");
  EXPECT_EQ(p.unprotect("").value(), "");
  EXPECT_FALSE(std::filesystem::exists(s / "key"));  // no key needed for clear values
}

TEST(SecretsTest, TamperedOrForeignValuesAreRefused) {
  Scratch s;
  Protector p(s / "key");
  std::string sealed = p.protect("the secret").value();
  std::string body = sealed.substr(kProtectedPrefix.size());
  std::vector<std::string> bad;
  for (size_t i : {size_t{0}, body.size() / 2, body.size() - 3}) {
    std::string t = body;
    t[i] = t[i] == 'A' ? 'B' : 'A';
    bad.push_back(std::string(kProtectedPrefix) + t);
  }
  bad.push_back(std::string(kProtectedPrefix));
  bad.push_back(std::string(kProtectedPrefix) + "not base64!");
  bad.push_back(std::string(kProtectedPrefix) + body.substr(0, 20));
  bad.push_back(Protector(s / "other-key").protect("the secret").value());  // another key
  for (const auto& b : bad) {
    auto r = p.unprotect(b);
    ASSERT_FALSE(r.has_value()) << b;
    EXPECT_EQ(r.error().text(), "protected value cannot be decrypted");
  }
}

TEST(SecretsTest, DamagedKeyFileIsAnErrorAndKept) {
  Scratch s;
  auto key = s.write("key", "short");
  auto r = Protector(key).protect("x");
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().text().find("damaged"), std::string::npos);
  EXPECT_EQ(Scratch::read(key), "short");
}

TEST(SecretsTest, DefaultKeyLivesInTheAppDataFolder) {
  Scratch s;
  env::ScopedOverride data("HALVO_DATA_DIR", (s / "appdata").string());
  auto sealed = protect("token");
  ASSERT_THAT(sealed, IsOk());
  EXPECT_TRUE(std::filesystem::exists(s / "appdata" / std::string(kKeyFileName)));
  EXPECT_EQ(unprotect(*sealed).value(), "token");
  EXPECT_EQ(unprotect("clear").value(), "clear");
}

TEST(SecretsTest, KeyTemporariesOfEndedProcessesAreRemoved) {
  Scratch s;
  const auto key = s / "data/halvo_secret.key";
  const auto stale = s.write("data/.halvo_secret.key.tmp-" + std::to_string(platform_test::ended_pid()) + "-0", "KEYBYTES");
  std::filesystem::permissions(s / "data", std::filesystem::perms::owner_all);
  ASSERT_TRUE(Protector(key).protect("x"));
  EXPECT_FALSE(std::filesystem::exists(stale));
}

}  // namespace
}  // namespace halvo::secrets
