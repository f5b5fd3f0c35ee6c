/*
 * Checks the SHA-256, HMAC and Base64 helpers against fixed expected texts, so a change in
 * hashing, hex case or padding shows as a differing string.
 */
#include "support/crypto.h"

#include <gtest/gtest.h>

using namespace halvo;

namespace {

TEST(Crypto, Sha256AndHmacMatchTheStandardVectors) {
  EXPECT_EQ(crypto::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(crypto::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231, cases 1 and 6 (a key longer than the block is hashed first).
  EXPECT_EQ(crypto::hex_lower(crypto::hmac_sha256(std::string(20, '\x0b'), "Hi There")),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(crypto::hex_upper(crypto::hmac_sha256(std::string(131, '\xaa'),
                                                  "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60E431591EE0B67F0D8A26AACBF5B77F8E0BC6213728C5140546040F0EE37F54");
  // An empty key is a valid key.
  EXPECT_EQ(crypto::hex_lower(crypto::hmac_sha256("", "")),
            "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(Crypto, Base64IsPaddedStandardAndRoundTrips) {
  // One, two and three bytes give two, one and no padding signs. The last pair yields both + and
  // /, which the URL alphabet replaces.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xfb\xff", "+/8="}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(crypto::base64_encode(bytes), text);
    EXPECT_EQ(crypto::base64_decode(text), bytes) << text;
  }
  // Missing padding is refused, and so is a good group followed by foreign characters, instead of
  // returning "foo".
  EXPECT_FALSE(crypto::base64_decode("Zm9"));
  EXPECT_FALSE(crypto::base64_decode("Zm9v!!!!"));
}

}  // namespace
