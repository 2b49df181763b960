// Signed updates: the publisher signs the version file and the resource index with an Ed25519
// key; the client checks each against the public key it shipped with before using it. The key
// comes from the shipped side only (the content folder's "update_key.pub", or the key a release
// build embeds), never from the writable folder the update writes into.
#pragma once

#include <string>
#include <string_view>

namespace game::update_signature {

inline constexpr const char* kShippedKeyFile = "update_key.pub";
inline constexpr const char* kSignatureSuffix = ".sig";
inline constexpr size_t kSignatureBytes = 64;

// The PEM public key to check updates with: the build's embedded key, else the shipped
// folder's update_key.pub; empty when neither exists.
std::string PublicKeyPem();

// True when signature (64 raw bytes) is message's Ed25519 signature under the PEM public key;
// false with why set (a bad key, a signature of the wrong length, a mismatch).
bool Verify(std::string_view public_key_pem, std::string_view message, std::string_view signature,
            std::string* why);

}  // namespace game::update_signature
