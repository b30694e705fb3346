/*
 * Wraps one OpenSSL digest context that the object owns. The constructor creates and starts the
 * context, update() feeds it pieces in order, hex() finishes it, and the destructor frees it.
 */
#include "base/sha256.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

#include "base/hex.h"

namespace vellumark {

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  // If the start fails, the context is freed and set to null, so every later call skips OpenSSL
  // and hex() encodes the zeroed array.
  if (context_ != nullptr && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context_);
    context_ = nullptr;
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(std::span<const unsigned char> bytes) {
  if (context_ != nullptr) EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

void Sha256::update(std::span<const char> bytes) {
  if (context_ != nullptr) EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

std::string Sha256::hex() {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  if (context_ != nullptr) EVP_DigestFinal_ex(context_, digest.data(), &length);
  return to_hex(digest);
}

}  // namespace vellumark
