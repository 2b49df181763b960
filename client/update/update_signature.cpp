// Ed25519 checks of the update's files through OpenSSL's EVP (see update_signature.h).
#include "client/update/update_signature.h"

#include <memory>
#include <system_error>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "client/update/update_files.h"
#include "engine/platform/paths.h"

namespace game::update_signature {

// Supplies the update's public key and checks detached Ed25519 signatures with it. An embedded key
// wins over the shipped file, and an unreadable file gives an empty string, which callers take as
// having no key.
std::string PublicKeyPem() {
// A release build embeds its key (CMake PARAPET_UPDATE_PUBLIC_KEY names the PEM file).
#ifdef PARAPET_UPDATE_PUBLIC_KEY_PEM
  if (std::string_view(PARAPET_UPDATE_PUBLIC_KEY_PEM).size() > 0) { return PARAPET_UPDATE_PUBLIC_KEY_PEM; }
#endif
  const auto bytes = update_files::ReadBytes(eng::Paths::ContentPath() / kShippedKeyFile);
  if (!bytes) { return {}; }
  return std::string(bytes->begin(), bytes->end());
}

bool Verify(std::string_view public_key_pem, std::string_view message, std::string_view signature,
            std::string* why) {
  const auto fail = [why](const char* text) {
    if (why != nullptr) { *why = text; }
    return false;
  };
  if (signature.size() != kSignatureBytes) { return fail("the signature is not 64 bytes"); }
  // The BIO reads the caller's buffer in place, so the key text must outlive it.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(public_key_pem.data(), static_cast<int>(public_key_pem.size())), &BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  // The PEM reader accepts other key types too, such as RSA, hence the explicit type test.
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    return fail("the update public key is not an Ed25519 PEM key");
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 does its own hashing.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return fail("the signature check cannot start");
  }
  // Ed25519 works only in one shot over the whole message. The result is 1 for a match, and 0 or a
  // negative number otherwise, so the test below compares with 1.
  const int ok =
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
  if (ok != 1) { return fail("the signature does not match"); }
  return true;
}

}  // namespace game::update_signature
