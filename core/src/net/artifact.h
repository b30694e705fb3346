#pragma once
// The one check that everything downloaded passes before it is trusted: the bytes must have the
// expected SHA-256 digest and carry a valid Ed25519 signature (RFC 8032, over the bytes
// themselves) by the key built into the program.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"

namespace vellumark {

// An Ed25519 public key, 32 bytes as RFC 8032 encodes it.
using PublicKey = std::array<std::uint8_t, 32>;

// The caller-specific texts for a built-in key that is not 32 bytes long.
inline constexpr std::string_view kPackKeySizeMessage = "публичный ключ BankPack не 32 байта";
inline constexpr std::string_view kUpdateKeySizeMessage = "публичный ключ не 32 байта";

// Decodes a key written as 64 hexadecimal characters (the built-in kPublicKeyHex). Fails with
// hex_decode's message, or with `size_message` when the bytes are not 32. Callers decode anew on
// each command; nothing is cached.
Result<PublicKey> decode_public_key(std::string_view hex, std::string_view size_message);

// Success when the SHA-256 of `bytes` equals `expected_sha256` (64 hex digits in either case,
// optionally after "sha256:") and `signature` ("ed25519:" + strict Base64 of 64 bytes) is a valid
// Ed25519 signature of `bytes` by `key`. Otherwise the first failing step's message, the digest
// first, so a damaged download is turned away before any signature work.
Result<void> verify_artifact(std::span<const std::uint8_t> bytes, std::string_view expected_sha256,
                             std::string_view signature, const PublicKey& key);

// The same for text bytes (a signed envelope's payload).
Result<void> verify_artifact(std::string_view bytes, std::string_view expected_sha256,
                             std::string_view signature, const PublicKey& key);

// The same for the bytes of the file at `path`, read front to back in bounded pieces, so that a
// large download is checked without being held in memory; a link at that name is refused. A file
// that cannot be read fails with the operating system's error text.
Result<void> verify_artifact_file(const std::filesystem::path& path,
                                  std::string_view expected_sha256, std::string_view signature,
                                  const PublicKey& key);

}  // namespace vellumark
