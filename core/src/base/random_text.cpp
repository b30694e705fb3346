/*
 * Draws 32 bytes from OpenSSL's random source and returns them as hexadecimal text, ending the
 * program when the source fails.
 */
#include "base/random_text.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/hex.h"

namespace vellumark {

std::string random_name_text() {
  std::array<std::uint8_t, 32> bytes{};
  // RAND_bytes returns 1 only on success, so any other value aborts instead of returning text.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    std::fputs("vellumark: the random source failed; no unguessable name can be made\n", stderr);
    std::abort();
  }
  return to_hex(bytes);
}

}  // namespace vellumark
