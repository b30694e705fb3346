#pragma once
// Signing as the shelf and the update server do, for tests: a key pair made on the spot, or the
// test build's own key (made in the build folder at configure time, whose public half the
// program carries), so fixtures are signed at run time and no private key is ever committed.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/hex.h"
#include "net/artifact.h"

namespace vellumark::test_support {

using Bytes = std::vector<std::uint8_t>;

// Standard Base64 with padding.
inline std::string base64(const Bytes& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The lower-case hexadecimal SHA-256 of `bytes`.
inline std::string sha256_hex(std::string_view bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return to_hex(digest);
}

// An Ed25519 key pair that signs as the shelf and the update server would.
class TestSigner {
 public:
  // A fresh key pair.
  TestSigner() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    adopt(key);
  }

  // The test build's key; nullopt when this build has none (not a test build) or it cannot be
  // read.
  static std::optional<TestSigner> of_test_build() {
#ifdef VELLUMARK_TEST_SIGNING_KEY
    FILE* file = std::fopen(VELLUMARK_TEST_SIGNING_KEY, "r");
    if (file == nullptr) return std::nullopt;
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (key == nullptr) return std::nullopt;
    return TestSigner(key);
#else
    return std::nullopt;
#endif
  }

  const PublicKey& public_key() const { return public_key_; }

  Bytes sign_bytes(std::string_view message) const {
    Bytes signature(64);
    std::size_t length = signature.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(ctx, signature.data(), &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return signature;
  }
  // The signature text of a manifest or an envelope: "ed25519:" and the Base64 signature.
  std::string sign(std::string_view message) const {
    return "ed25519:" + base64(sign_bytes(message));
  }

 private:
  explicit TestSigner(EVP_PKEY* key) { adopt(key); }
  void adopt(EVP_PKEY* key) {
    key_.reset(key);
    std::size_t length = public_key_.size();
    EVP_PKEY_get_raw_public_key(key_.get(), public_key_.data(), &length);
  }

  struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  std::unique_ptr<EVP_PKEY, Free> key_;
  PublicKey public_key_{};
};

}  // namespace vellumark::test_support
