#include "net/artifact.h"

#include <fmt/format.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <functional>
#include <memory>
#include <string>

#include "base/base64.h"
#include "base/hex.h"
#include "base/text.h"
#include "files/file_ops.h"

namespace vellumark {

namespace {

struct BnFree {
  void operator()(BIGNUM* n) const { BN_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

Bn bn_from_dec(const char* text) {
  BIGNUM* n = nullptr;
  BN_dec2bn(&n, text);
  return Bn(n);
}

// Whether `key` is the encoding of a point of the Ed25519 curve (RFC 8032, 5.1.3): y below p,
// and x² = (y² − 1) / (d·y² + 1) has a root whose parity matches the sign bit. The signature
// check refuses such a key too, but only as a signature that fails; this test tells the two apart.
Result<void> check_curve_point(const PublicKey& key) {
  // p = 2^255 - 19; d = -121665/121666 mod p.
  static const char* kP =
      "57896044618658097711785492504343953926634992332820282019728792003956564819949";
  static const char* kD =
      "37095705934669439343138083508754565189542113879843219016388785533085940283555";
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  Bn p = bn_from_dec(kP), d = bn_from_dec(kD);
  PublicKey y_bytes = key;
  const bool x_odd = (y_bytes[31] & 0x80) != 0;
  y_bytes[31] &= 0x7F;
  Bn y(BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), nullptr));
  Bn one(BN_new()), y2(BN_new()), u(BN_new()), v(BN_new()), x(BN_new()), t(BN_new()), e(BN_new()),
      vx2(BN_new()), neg_u(BN_new());
  if (!ctx || !p || !d || !y || !one || !y2 || !u || !v || !x || !t || !e || !vx2 || !neg_u) {
    return fail("нет памяти для проверки ключа");
  }
  if (BN_cmp(y.get(), p.get()) >= 0) return fail("координата y ключа не меньше модуля");
  BN_one(one.get());
  BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get());
  BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get());  // u = y² - 1
  BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get());
  BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get());  // v = d·y² + 1
  // x = u·v³·(u·v⁷)^((p−5)/8)
  BN_copy(e.get(), p.get());
  BN_sub_word(e.get(), 5);
  BN_rshift(e.get(), e.get(), 3);
  BN_mod_sqr(t.get(), v.get(), p.get(), ctx.get());           // v²
  BN_mod_mul(t.get(), t.get(), v.get(), p.get(), ctx.get());  // v³
  BN_mod_mul(x.get(), u.get(), t.get(), p.get(), ctx.get());  // u·v³
  BN_mod_sqr(t.get(), t.get(), p.get(), ctx.get());           // v⁶
  BN_mod_mul(t.get(), t.get(), v.get(), p.get(), ctx.get());  // v⁷
  BN_mod_mul(t.get(), t.get(), u.get(), p.get(), ctx.get());  // u·v⁷
  BN_mod_exp(t.get(), t.get(), e.get(), p.get(), ctx.get());
  BN_mod_mul(x.get(), x.get(), t.get(), p.get(), ctx.get());
  // v·x² must be u or −u; for −u the root is x·sqrt(−1), which has a square all the same.
  BN_mod_sqr(vx2.get(), x.get(), p.get(), ctx.get());
  BN_mod_mul(vx2.get(), vx2.get(), v.get(), p.get(), ctx.get());
  BN_mod_sub(neg_u.get(), p.get(), u.get(), p.get(), ctx.get());
  const bool root = BN_cmp(vx2.get(), u.get()) == 0 || BN_cmp(vx2.get(), neg_u.get()) == 0;
  if (!root) return fail("ключ не является точкой кривой Ed25519");
  // x = 0 only when u = 0; then the sign bit must be clear.
  if (BN_is_zero(u.get()) && x_odd) return fail("ключ не является точкой кривой Ed25519");
  return {};
}

// A signature as RFC 8032 encodes it: the point R, then the scalar S.
using Signature = std::array<std::uint8_t, 64>;

// The signature text's bytes, or the text's fault: "ed25519:" and strict Base64 of 64 bytes.
Result<Signature> read_signature(std::string_view text) {
  if (!text.starts_with("ed25519:")) return fail("неизвестный формат подписи");
  auto bytes = base64_decode(text.substr(8));
  if (!bytes) return fail("некорректная base64-подпись: " + bytes.error());
  if (bytes->size() != 64) {
    return fail(fmt::format("некорректная подпись: {} байт вместо 64", bytes->size()));
  }
  Signature signature{};
  std::copy(bytes->begin(), bytes->end(), signature.begin());
  return signature;
}

// One running hash of OpenSSL's.
class Digest {
 public:
  explicit Digest(const EVP_MD* kind) : context_(EVP_MD_CTX_new()) {
    if (context_) EVP_DigestInit_ex(context_.get(), kind, nullptr);
  }
  void update(std::span<const std::uint8_t> bytes) {
    if (context_) EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
  }
  // The digest of everything given; all zero bytes when OpenSSL had no memory to start with,
  // which no expected digest or signature matches.
  template <std::size_t N>
  std::array<std::uint8_t, N> finish() {
    std::array<std::uint8_t, N> digest{};
    unsigned int length = 0;
    if (context_) EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    return digest;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context_;
};

// Whether the little-endian scalar `s` is below the group order L = 2^252 +
// 27742317777372353535851937790883648493; a larger S would let one signature be written twice.
bool is_below_group_order(std::span<const std::uint8_t, 32> s) {
  static constexpr std::array<std::uint8_t, 32> kOrder = {
      0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
      0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
  for (std::size_t i = 32; i-- > 0;) {
    if (s[i] != kOrder[i]) return s[i] < kOrder[i];
  }
  return false;
}

// The Ed25519 check itself, given k's hash SHA-512(R ‖ A ‖ bytes): S below the group order and
// [S]B − [k]A encoding to R. The hash is taken by the caller while the bytes stream past, which is
// why the check is not one call of a library: those want the whole message in memory.
bool signature_holds(const Signature& signature, const PublicKey& key,
                     const std::array<std::uint8_t, 64>& k_hash) {
  if (sodium_init() < 0) return false;
  const std::uint8_t* r = signature.data();
  std::span<const std::uint8_t, 32> s(signature.data() + 32, 32);
  if (!is_below_group_order(s)) return false;
  std::array<std::uint8_t, 32> k{}, s_b{}, k_a{}, expected_r{};
  crypto_core_ed25519_scalar_reduce(k.data(), k_hash.data());
  // Each step refuses a point outside the prime-order group or a product that is the neutral
  // point (a zero S or k), which no honest signature has.
  if (crypto_scalarmult_ed25519_base_noclamp(s_b.data(), s.data()) != 0) return false;
  if (crypto_scalarmult_ed25519_noclamp(k_a.data(), k.data(), key.data()) != 0) return false;
  if (crypto_core_ed25519_sub(expected_r.data(), s_b.data(), k_a.data()) != 0) return false;
  return sodium_memcmp(expected_r.data(), r, 32) == 0;
}

// Feeds the artifact's bytes, in order, to the function it is given; fails when they cannot be
// read.
using ByteSource =
    std::function<Result<void>(const std::function<void(std::span<const std::uint8_t>)>&)>;

// The one check, over bytes that pass by once: both hashes are taken on the way, then the
// failures are told in the fixed order (digest, signature text, key, signature).
Result<void> verify_bytes(const ByteSource& source, std::string_view expected_sha256,
                          std::string_view signature_text, const PublicKey& key) {
  Result<Signature> signature = read_signature(signature_text);
  Digest sha256(EVP_sha256());
  Digest k_hash(EVP_sha512());
  if (signature) k_hash.update(std::span(signature->data(), 32));
  k_hash.update(key);
  Result<void> read = source([&](std::span<const std::uint8_t> bytes) {
    sha256.update(bytes);
    k_hash.update(bytes);
  });
  if (!read) return read;

  std::string_view expected = expected_sha256;
  if (expected.starts_with("sha256:")) expected.remove_prefix(7);
  if (!equal_ignoring_ascii_case(expected, to_hex(sha256.finish<32>()))) {
    return fail("контрольная сумма артефакта не совпадает");
  }
  if (!signature) return fail(signature.error());
  if (auto point = check_curve_point(key); !point) {
    return fail("некорректный публичный ключ: " + point.error());
  }
  if (!signature_holds(*signature, key, k_hash.finish<64>())) {
    return fail("подпись артефакта не прошла проверку");
  }
  return {};
}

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
  return verify_bytes(
      [bytes](const auto& take) -> Result<void> {
        take(bytes);
        return {};
      },
      expected_sha256, signature, key);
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
  return verify_bytes(
      [&path](const auto& take) {
        return read_file_chunks(path, [&take](std::span<const unsigned char> chunk) {
          take(std::span<const std::uint8_t>(chunk.data(), chunk.size()));
        });
      },
      expected_sha256, signature, key);
}

}  // namespace vellumark
