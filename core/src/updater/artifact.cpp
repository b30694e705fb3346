#include "updater/artifact.h"

#include <fmt/format.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

#include "base/base64.h"
#include "base/hex.h"
#include "base/text.h"

namespace vellumark {

namespace {

struct BnFree {
  void operator()(BIGNUM* n) const { BN_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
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
// and x² = (y² − 1) / (d·y² + 1) has a root whose parity matches the sign bit. OpenSSL takes a
// raw key without this test, so it is made here to tell a bad key from a bad signature.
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

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return to_hex(digest);
}

// The Ed25519 verification itself: S below the group order and [S]B − [k]A encoding to R.
bool ed25519_verifies(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> sig,
                      const PublicKey& key) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), bytes.data(), bytes.size()) == 1;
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
  std::string_view expected = expected_sha256;
  if (expected.starts_with("sha256:")) expected.remove_prefix(7);
  if (!equal_ignoring_ascii_case(expected, sha256_hex(bytes))) {
    return fail("контрольная сумма артефакта не совпадает");
  }
  if (!signature.starts_with("ed25519:")) return fail("неизвестный формат подписи");
  auto sig = base64_decode(signature.substr(8));
  if (!sig) return fail("некорректная base64-подпись: " + sig.error());
  if (sig->size() != 64) {
    return fail(fmt::format("некорректная подпись: {} байт вместо 64", sig->size()));
  }
  if (auto point = check_curve_point(key); !point) {
    return fail("некорректный публичный ключ: " + point.error());
  }
  if (!ed25519_verifies(bytes, *sig, key)) return fail("подпись артефакта не прошла проверку");
  return {};
}

Result<void> verify_artifact(std::string_view bytes, std::string_view expected_sha256,
                             std::string_view signature, const PublicKey& key) {
  return verify_artifact(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), expected_sha256,
      signature, key);
}

}  // namespace vellumark
