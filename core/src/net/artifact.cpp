#include "net/artifact.h"

#include <fmt/format.h>
#include <sodium.h>

#include <string>

#include "base/base64.h"
#include "base/hex.h"
#include "base/sha256.h"
#include "base/text.h"
#include "files/file_ops.h"
#include "files/mapped_file.h"

namespace vellumark {

namespace {

// The field's modulus p = 2^255 - 19 and the neutral point (x = 0, y = 1), as RFC 8032 encodes
// them: little-endian, the top bit of the last byte the sign of x.
constexpr PublicKey kFieldModulus = {
    0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
constexpr PublicKey kNeutralPoint = {1};

// Whether `key` is the one encoding of a point of the Ed25519 curve (RFC 8032, 5.1.3): y below
// p, and x with the sign bit's parity (no sign bit for x = 0). The signature check refuses such a
// key too, but only as a signature that fails; this test tells the two apart. A point of the
// curve outside its prime-order group (of small or mixed order) passes here and fails as a
// signature, in signature_holds().
Result<void> check_curve_point(const PublicKey& key) {
  if (crypto_core_ed25519_is_valid_point(key.data()) == 1) return {};
  PublicKey y = key;
  y[31] &= 0x7F;
  if (sodium_compare(y.data(), kFieldModulus.data(), y.size()) >= 0) {
    return fail("координата y ключа не меньше модуля");
  }
  // Adding the neutral point decodes the key and encodes the point again: bytes that name no
  // point, or a sign bit set for x = 0, do not come back as they were.
  PublicKey encoded{};
  if (crypto_core_ed25519_add(encoded.data(), key.data(), kNeutralPoint.data()) != 0 ||
      sodium_memcmp(encoded.data(), key.data(), key.size()) != 0) {
    return fail("ключ не является точкой кривой Ed25519");
  }
  return {};
}

// A signature as RFC 8032 encodes it: the point R, then the scalar S.
using Signature = std::array<std::uint8_t, 64>;

// The signature text's bytes, or the text's fault: "ed25519:" and strict Base64 of 64 bytes.
Result<Signature> read_signature(std::string_view text) {
  if (!text.starts_with("ed25519:")) return fail("неизвестный формат подписи");
  auto bytes = base64_decode(text.substr(8));
  if (!bytes) return fail(bytes.error().prefixed("некорректная base64-подпись: "));
  if (bytes->size() != 64) {
    return fail(fmt::format("некорректная подпись: {} байт вместо 64", bytes->size()));
  }
  Signature signature{};
  std::copy(bytes->begin(), bytes->end(), signature.begin());
  return signature;
}

// The digest's fault: the hexadecimal digest `actual` is not the one `expected` names.
Result<void> check_digest(const std::string& actual, std::string_view expected) {
  if (expected.starts_with("sha256:")) expected.remove_prefix(7);
  if (!equal_ignoring_ascii_case(expected, actual)) {
    return fail("контрольная сумма артефакта не совпадает");
  }
  return {};
}

// The faults told after the digest's and before the signature's own, in their fixed order: the
// signature text's, then the key's. The signature's bytes when there are none.
Result<Signature> signature_to_check(std::string_view signature_text, const PublicKey& key) {
  Result<Signature> signature = read_signature(signature_text);
  if (!signature) return fail(signature.error());
  if (auto point = check_curve_point(key); !point) {
    return fail(point.error().prefixed("некорректный публичный ключ: "));
  }
  return signature;
}

// Whether `signature` is a valid Ed25519 signature of `bytes` by `key`, by libsodium's strict
// rules: S below the group order, neither R nor the key of small order or written a second way,
// and [S]B = R + [k]A to the byte. A key outside the prime-order group holds no signature.
bool signature_holds(const Signature& signature, const PublicKey& key,
                     std::span<const std::uint8_t> bytes) {
  if (sodium_init() < 0) return false;
  if (crypto_core_ed25519_is_valid_point(key.data()) != 1) return false;
  static const std::uint8_t kNoBytes = 0;
  const std::uint8_t* message = bytes.empty() ? &kNoBytes : bytes.data();
  return crypto_sign_verify_detached(signature.data(), message, bytes.size(), key.data()) == 0;
}

constexpr std::string_view kSignatureFails = "подпись артефакта не прошла проверку";

}  // namespace

Result<PublicKey> decode_public_key(std::string_view hex, std::string_view size_message) {
  auto bytes = hex_decode(hex);
  if (!bytes) return fail(bytes.error());
  if (bytes->size() != 32) return fail(std::string(size_message));
  PublicKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

Result<void> verify_artifact(std::span<const std::uint8_t> bytes, std::string_view expected_sha256,
                             std::string_view signature, const PublicKey& key) {
  Sha256 digest;
  digest.update(bytes);
  if (Result<void> same = check_digest(digest.hex(), expected_sha256); !same) return same;
  Result<Signature> checked = signature_to_check(signature, key);
  if (!checked) return fail(checked.error());
  if (!signature_holds(*checked, key, bytes)) return fail(std::string(kSignatureFails));
  return {};
}

Result<void> verify_artifact(std::string_view bytes, std::string_view expected_sha256,
                             std::string_view signature, const PublicKey& key) {
  return verify_artifact(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), expected_sha256,
      signature, key);
}

Result<void> verify_artifact_file(const std::filesystem::path& path,
                                  std::string_view expected_sha256, std::string_view signature,
                                  const PublicKey& key) {
  Result<FileDescriptor> file = open_refusing_link(path);
  if (!file) return fail(file.error());
  // The digest streams past in bounded pieces, so a damaged download is turned away before the
  // file is mapped.
  Sha256 digest;
  Result<void> read =
      read_chunks(*file, [&digest](std::span<const unsigned char> chunk) { digest.update(chunk); });
  if (!read) return read;
  if (Result<void> same = check_digest(digest.hex(), expected_sha256); !same) return same;
  Result<Signature> checked = signature_to_check(signature, key);
  if (!checked) return fail(checked.error());
  // The signature is checked by one call over the bytes of the same open file, mapped: the page
  // cache holds them, not the heap.
  Result<MappedFile> mapped = MappedFile::map(*file);
  if (!mapped) return fail(mapped.error());
  if (!signature_holds(*checked, key, mapped->bytes())) return fail(std::string(kSignatureFails));
  return {};
}

}  // namespace vellumark
