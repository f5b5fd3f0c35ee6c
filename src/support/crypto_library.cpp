// libcrypto, opened at the first digest, encoding or cipher call
// (support/lazy_library.h): the functions the hashing, Base64 and secrets code
// call, defined here under libcrypto's own names.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "library_sonames.h"
#include "support/lazy_library.h"

namespace {
// The forwarders below all name this one object, so they share its state. `constinit` makes the
// compiler reject the definition if it needs run-time initialisation. The object is therefore
// ready before the dynamic initialisers of other files run, and one of those may already ask for a
// digest.
constinit halvo::lazy_library::LazyLibrary crypto_library{HALVO_SONAME_CRYPTO};
}  // namespace

// Each entry gives the library object, the return type, the function's name, its parameter list
// and the arguments to pass on. Both lists stand in parentheses so that their commas do not split
// them into further macro arguments. A signature has to agree with the OpenSSL headers included
// above, and the arguments keep the order of the parameters. EVP_DecodeBlock and EVP_EncodeBlock
// have identical types, so the compiler would not notice one name put in place of the other. A
// function without parameters, such as EVP_sha256, has two empty lists.
HALVO_FORWARD(crypto_library, int, EVP_DecodeBlock, (unsigned char* t, const unsigned char* f, int n), (t, f, n))
HALVO_FORWARD(crypto_library, int, EVP_Digest,
              (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type, ENGINE* impl),
              (data, count, md, size, type, impl))
HALVO_FORWARD(crypto_library, int, EVP_EncodeBlock, (unsigned char* t, const unsigned char* f, int n), (t, f, n))
HALVO_FORWARD(crypto_library, const EVP_MD*, EVP_sha256, (), ())
HALVO_FORWARD(crypto_library, unsigned char*, HMAC,
              (const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data, size_t data_len,
               unsigned char* md, unsigned int* md_len),
              (evp_md, key, key_len, data, data_len, md, md_len))
HALVO_FORWARD(crypto_library, int, EVP_CIPHER_CTX_ctrl,
              (EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr),
              (ctx, type, arg, ptr))
HALVO_FORWARD(crypto_library, void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX* c), (c))
HALVO_FORWARD(crypto_library, EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (), ())
HALVO_FORWARD(crypto_library, int, EVP_DecryptFinal_ex,
              (EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl),
              (ctx, outm, outl))
HALVO_FORWARD(crypto_library, int, EVP_DecryptInit_ex,
              (EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
               const unsigned char* iv),
              (ctx, cipher, impl, key, iv))
HALVO_FORWARD(crypto_library, int, EVP_DecryptUpdate,
              (EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl),
              (ctx, out, outl, in, inl))
HALVO_FORWARD(crypto_library, int, EVP_EncryptFinal_ex,
              (EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl),
              (ctx, out, outl))
HALVO_FORWARD(crypto_library, int, EVP_EncryptInit_ex,
              (EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
               const unsigned char* iv),
              (ctx, cipher, impl, key, iv))
HALVO_FORWARD(crypto_library, int, EVP_EncryptUpdate,
              (EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl),
              (ctx, out, outl, in, inl))
HALVO_FORWARD(crypto_library, const EVP_CIPHER*, EVP_aes_256_gcm, (), ())
HALVO_FORWARD(crypto_library, int, RAND_bytes, (unsigned char* buf, int num), (buf, num))
