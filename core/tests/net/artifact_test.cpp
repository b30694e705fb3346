/*
 * Tests for verify_artifact, verify_artifact_file and decode_public_key. An artifact passes only
 * when its bytes hash to the expected SHA-256 digest, its "ed25519:" base64 signature covers those
 * exact bytes, and the public key is a valid curve point. TestSigner makes fresh key pairs for
 * most cases. The first RFC 8032 vector and points built with libsodium tie the checks to outside
 * values. File tests write into a TempDir and expect read failures to carry their system error
 * number, so each refusal is matched to a specific message.
 */
#include "net/artifact.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/build_config.h"
#include "base/failure_checks.h"
#include "base/hex.h"
#include "base/temp_dir.h"
#include "net/test_signer.h"

namespace vellumark {
namespace {

using test_support::base64;
using test_support::Bytes;
using test_support::sha256_hex;
using test_support::TestSigner;

// These three messages are compared whole. Messages that append a detail (base64, signature
// length, key) are matched by their opening text only.
constexpr const char* kDigestMismatch = "контрольная сумма артефакта не совпадает";
constexpr const char* kUnknownFormat = "неизвестный формат подписи";
constexpr const char* kBadSignature = "подпись артефакта не прошла проверку";

// The Result is dereferenced without a check, so this helper is only for hex that decodes to 32
// bytes. "size" is the size message, and it is never produced on success.
PublicKey key_from_hex(std::string_view hex) { return *decode_public_key(hex, "size"); }

// The digest is SHA-256 of empty input, so the digest stage passes and only the signature is
// checked. In the second check, the one-byte zero message has its own correct digest, so the
// refusal can come only from the signature.
TEST(VerifyArtifact, AcceptsTheFirstTestVectorOfRfc8032) {
  const PublicKey key =
      key_from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const Bytes signature = *hex_decode(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701c"
      "f9b46bd25bf5f0595bbe24655141438e7a100b");
  const std::string empty_digest =
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  auto result =
      verify_artifact(std::string_view(), empty_digest, "ed25519:" + base64(signature), key);
  EXPECT_TRUE(result.has_value()) << result.error();
  // One changed bit of the message breaks it.
  EXPECT_EQ(verify_artifact(std::string_view("\0", 1), sha256_hex(std::string_view("\0", 1)),
                            "ed25519:" + base64(signature), key)
                .error()
                .text,
            kBadSignature);
}

// The hex digest is compared without regard to case and may carry a lower-case "sha256:" prefix.
// The loop tries all four combinations against one valid signature.
TEST(VerifyArtifact, AcceptsTheDigestInEitherCaseWithOrWithoutItsPrefix) {
  TestSigner signer;
  const std::string payload = R"({"bank_id":"sber","version":"3"})";
  const std::string digest = sha256_hex(payload);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& expected : {digest, upper, "sha256:" + digest, "sha256:" + upper}) {
    auto result = verify_artifact(payload, expected, signer.sign(payload), signer.public_key());
    EXPECT_TRUE(result.has_value()) << expected << ": " << result.error();
  }
}

// Each row changes one input of a valid triple. ASSERT_FALSE stops at the first accepted fault, so
// later rows are never checked against a passing verifier. The "both wrong" row shows the digest
// is judged before the signature text is read.
TEST(VerifyArtifact, RefusesEachFaultWithItsMessageInOrder) {
  TestSigner signer;
  TestSigner stranger;
  const std::string payload = "installer bytes";
  const std::string digest = sha256_hex(payload);
  const std::string good = signer.sign(payload);
  // Dropping the 8 characters of "ed25519:" leaves the bare base64 text. The rows reuse it under
  // an upper-case scheme, without its padding, or split by a line break.
  const std::string body = good.substr(8);
  const Bytes raw = signer.sign_bytes(payload);
  // The raw signature is 64 bytes. Dropping one byte or appending one gives base64 that decodes
  // cleanly, so only the length check can refuse it.
  Bytes short_sig(raw.begin(), raw.end() - 1);
  Bytes long_sig = raw;
  long_sig.push_back(0);

  struct Case {
    std::string what;
    std::string bytes;
    std::string expected;
    std::string signature;
    std::string error;  // the message, or its beginning for texts that carry a detail
  };
  const Case cases[] = {
      {"tampered bytes", "installer byteS", digest, good, kDigestMismatch},
      {"wrong digest", payload, sha256_hex("other"), good, kDigestMismatch},
      {"empty digest", payload, "", good, kDigestMismatch},
      {"upper-case prefix", payload, "SHA256:" + digest, good, kDigestMismatch},
      {"prefix twice", payload, "sha256:sha256:" + digest, good, kDigestMismatch},
      {"blank around", payload, " " + digest, good, kDigestMismatch},
      {"line break after", payload, digest + "\n", good, kDigestMismatch},
      {"digest and signature both wrong", payload, sha256_hex("x"), "junk", kDigestMismatch},
      {"upper-case scheme", payload, digest, "ED25519:" + body, kUnknownFormat},
      {"short text", payload, digest, "ed2551", kUnknownFormat},
      {"missing padding", payload, digest, "ed25519:" + body.substr(0, body.size() - 2),
       "некорректная base64-подпись: "},
      {"line break inside", payload, digest,
       "ed25519:" + body.substr(0, 40) + "\n" + body.substr(40), "некорректная base64-подпись: "},
      {"63 bytes", payload, digest, "ed25519:" + base64(short_sig), "некорректная подпись: "},
      {"65 bytes", payload, digest, "ed25519:" + base64(long_sig), "некорректная подпись: "},
      {"signature of other bytes", payload, digest, signer.sign("other"), kBadSignature},
      {"signature over the digest", payload, digest, signer.sign(digest), kBadSignature},
      {"signed by another key", payload, digest, stranger.sign(payload), kBadSignature},
  };
  for (const Case& c : cases) {
    auto result = verify_artifact(c.bytes, c.expected, c.signature, signer.public_key());
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_TRUE(result.error().text.starts_with(c.error)) << c.what << ": " << result.error();
  }
}

// Both keys fail at the key stage while digest and signature text are valid. A stranger's valid
// key instead reaches the signature check and fails there.
TEST(VerifyArtifact, RefusesAKeyThatIsNoCurvePoint) {
  TestSigner signer;
  const std::string payload = "pack";
  // y = 2 has no x on the curve; y = p (all ones but the low bits) is not below the modulus.
  PublicKey not_a_point{};
  not_a_point[0] = 2;
  const PublicKey y_equals_p =
      key_from_hex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  for (const PublicKey& key : {not_a_point, y_equals_p}) {
    auto result = verify_artifact(payload, sha256_hex(payload), signer.sign(payload), key);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().text.starts_with("некорректный публичный ключ: ")) << result.error();
  }
  // A valid point that is simply another key: the signature fails, not the key.
  TestSigner stranger;
  EXPECT_EQ(
      verify_artifact(payload, sha256_hex(payload), signer.sign(payload), stranger.public_key())
          .error()
          .text,
      kBadSignature);
}

// S + L, the same scalar written a second way: a signature must not be rewritable.
Bytes with_order_added_to_s(Bytes signature) {
  // Adds this table to the S half (bytes 32 to 63) little-endian, byte by byte with carry; a carry
  // out of the top byte is dropped. Example: if byte 32 is 0x20, the sum is 0x20 + 0xed = 0x10d,
  // so 0x0d is stored and 1 carries into byte 33.
  static const std::uint8_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                          0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    const unsigned sum = signature[32 + i] + kOrder[i] + carry;
    signature[32 + i] = static_cast<std::uint8_t>(sum);
    carry = sum >> 8;
  }
  return signature;
}

// Sizes cover the empty message and lengths around 64 bytes, plus one large message. Each byte
// depends on both its index and the size, so no two payloads share content.
TEST(VerifyArtifact, AgreesWithTheSignerOverManyMessagesAndRefusesEachAlteredSignature) {
  TestSigner signer;
  for (std::size_t size : {0, 1, 63, 64, 65, 1000, 70'001}) {
    std::string payload(size, '\0');
    for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<char>(i * 131 + size);
    const std::string digest = sha256_hex(payload);
    const Bytes signature = signer.sign_bytes(payload);
    auto good =
        verify_artifact(payload, digest, "ed25519:" + base64(signature), signer.public_key());
    EXPECT_TRUE(good.has_value()) << size << ": " << good.error();

    // Byte 5 lies in the R half (bytes 0 to 31) and byte 40 in the S half. Each of the four
    // alterations must fail at the signature stage, never at format or length, since all of them
    // stay 64 bytes.
    Bytes r_changed = signature;
    r_changed[5] ^= 0x01;
    Bytes s_changed = signature;
    s_changed[40] ^= 0x01;
    Bytes zero_s = signature;
    std::fill(zero_s.begin() + 32, zero_s.end(), 0);
    for (const Bytes& altered : {r_changed, s_changed, zero_s, with_order_added_to_s(signature)}) {
      EXPECT_EQ(verify_artifact(payload, digest, "ed25519:" + base64(altered), signer.public_key())
                    .error()
                    .text,
                kBadSignature)
          << size;
    }
  }
}

// 600,017 bytes, written once and then rewritten with its last byte flipped. The first three
// checks cover a good file, a signature of other bytes, and an unknown scheme, all with a correct
// digest.
TEST(VerifyArtifactFile, ChecksAFileReadInPiecesAsTheBytesThemselves) {
  TempDir dir("artifact");
  TestSigner signer;
  // Larger than one read, and not a whole number of reads.
  std::string payload(600'000 + 17, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 251);
  const auto file = dir.path() / "setup.run";
  std::ofstream(file, std::ios::binary) << payload;
  const std::string digest = sha256_hex(payload);
  const std::string signature = signer.sign(payload);

  auto good = verify_artifact_file(file, digest, signature, signer.public_key());
  EXPECT_TRUE(good.has_value()) << good.error();
  EXPECT_EQ(verify_artifact_file(file, digest, signer.sign(payload + "x"), signer.public_key())
                .error()
                .text,
            kBadSignature);
  // The digest matches, so the "sha512:" scheme is refused as an unknown format rather than a
  // mismatch.
  EXPECT_EQ(verify_artifact_file(file, digest, "sha512:abc", signer.public_key()).error().text,
            kUnknownFormat);

  // The last byte changed on disk: the digest no longer matches.
  payload.back() ^= 0x01;
  std::ofstream(file, std::ios::binary) << payload;
  EXPECT_EQ(verify_artifact_file(file, digest, signature, signer.public_key()).error().text,
            kDigestMismatch);

  // A missing file must report ENOENT as its cause.
  EXPECT_TRUE(tells_system_cause(
      verify_artifact_file(dir.path() / "missing", digest, signature, signer.public_key()).error(),
      "", ENOENT));
  // A link to the valid file is refused with ELOOP, so the final path part is not followed as a
  // link even when its target would verify.
  std::filesystem::create_symlink(file, dir.path() / "link");
  EXPECT_TRUE(tells_system_cause(
      verify_artifact_file(dir.path() / "link", digest, signature, signer.public_key()).error(), "",
      ELOOP));
}

// Page-sized lengths and their neighbours test files that end exactly on a page edge or just past
// one, along with an empty file.
TEST(VerifyArtifactFile, ChecksAnEmptyFileAndFilesAroundAPageSizeWhole) {
  TempDir dir("artifact");
  const auto file = dir.path() / "setup.run";
  const auto write = [&file](const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  // The first vector of RFC 8032 signs the empty message: an empty file is a valid input.
  write("");
  const PublicKey rfc_key =
      key_from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const Bytes rfc_signature = *hex_decode(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701c"
      "f9b46bd25bf5f0595bbe24655141438e7a100b");
  auto empty =
      verify_artifact_file(file, sha256_hex(""), "ed25519:" + base64(rfc_signature), rfc_key);
  EXPECT_TRUE(empty.has_value()) << empty.error();
  TestSigner signer;
  // The digest matches the empty file, so the refusal comes from a signature over "x".
  EXPECT_EQ(verify_artifact_file(file, sha256_hex(""), signer.sign("x"), signer.public_key())
                .error()
                .text,
            kBadSignature);

  // sysconf returns a long; it is cast here to size the test files around one page.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (std::size_t size : {std::size_t{1}, page - 1, page, page + 1, 3 * page + 5}) {
    std::string payload(size, '\0');
    for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<char>(i * 7 + size);
    write(payload);
    const std::string signature = signer.sign(payload);
    auto good = verify_artifact_file(file, sha256_hex(payload), signature, signer.public_key());
    EXPECT_TRUE(good.has_value()) << size << ": " << good.error();
    // The last byte changed, with a digest that matches the change: only the signature, which
    // covers every byte, refuses it.
    payload.back() ^= 0x01;
    write(payload);
    EXPECT_EQ(verify_artifact_file(file, sha256_hex(payload), signature, signer.public_key())
                  .error()
                  .text,
              kBadSignature)
        << size;
  }
  // A folder fails as reading it does.
  EXPECT_TRUE(tells_system_cause(
      verify_artifact_file(dir.path(), sha256_hex(""), signer.sign(""), signer.public_key())
          .error(),
      "", EISDIR));
}

// A point of the curve outside the prime-order group: the known point `torsion` of order 8 added
// to a key of the group.
PublicKey with_torsion(const PublicKey& key, const PublicKey& torsion) {
  PublicKey sum{};
  // libsodium's add returns 0 on success. EXPECT_EQ records a failure but still returns the sum.
  EXPECT_EQ(crypto_core_ed25519_add(sum.data(), key.data(), torsion.data()), 0);
  return sum;
}

// The exact messages separate bytes that are no point from a y coordinate not below the modulus.
// Small-order points decode as points, so they fail later at the signature check.
TEST(VerifyArtifact, TellsAKeyThatIsNoCurvePointFromOneOutsideThePrimeOrderGroup) {
  const std::string payload = "pack";
  const std::string digest = sha256_hex(payload);
  TestSigner signer;
  const std::string signature = signer.sign(payload);
  const std::string no_point =
      "некорректный публичный ключ: ключ не является точкой кривой Ed25519";
  const std::string y_too_large =
      "некорректный публичный ключ: координата y ключа не меньше модуля";
  const std::pair<std::string, std::string> key_faults[] = {
      // y = 2: no x; x = 0 (y = 1 and y = -1) written with the sign bit of a negative x.
      {"0200000000000000000000000000000000000000000000000000000000000000", no_point},
      {"0100000000000000000000000000000000000000000000000000000000000080", no_point},
      {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", no_point},
      // y = p, y = p + 1 (the neutral point written a second way), y = 2^255 - 1.
      {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", y_too_large},
      {"eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", y_too_large},
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", y_too_large},
  };
  // Each hex value must produce its own message exactly, not just a message with the same opening
  // text.
  for (const auto& [hex, message] : key_faults) {
    EXPECT_EQ(verify_artifact(payload, digest, signature, key_from_hex(hex)).error().text, message)
        << hex;
  }
  // Points of small order (1, 2, 4 and 8) are points of the curve: the signature fails.
  const PublicKey order_8 =
      key_from_hex("c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a");
  // These keys decode as points, so the key stage takes them and the signature against them must
  // fail.
  for (const char* hex : {"0100000000000000000000000000000000000000000000000000000000000000",
                          "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                          "0000000000000000000000000000000000000000000000000000000000000000",
                          "0000000000000000000000000000000000000000000000000000000000000080",
                          "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
                          "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"}) {
    EXPECT_EQ(verify_artifact(payload, digest, signature, key_from_hex(hex)).error().text,
              kBadSignature)
        << hex;
  }

  // A key of mixed order, with a signature made to satisfy [S]B = R + [k]A: the equation alone
  // would take it (k is a multiple of 8, so the torsion part vanishes), the check does not.
  ASSERT_GE(sodium_init(), 0);
  // The secret is a random scalar used without clamping, so group_key is exactly secret times the
  // base point, inside the prime-order group.
  std::array<std::uint8_t, 32> secret{};
  crypto_core_ed25519_scalar_random(secret.data());
  PublicKey group_key{};
  ASSERT_EQ(crypto_scalarmult_ed25519_base_noclamp(group_key.data(), secret.data()), 0);
  // Adding the order-8 point gives a key outside the prime-order group whose group part is still
  // group_key.
  const PublicKey mixed = with_torsion(group_key, order_8);
  Bytes forged(64);
  // Each try keeps k only when it is a multiple of 8, which happens about one try in eight. The
  // cap of 1000 tries turns a never-ending loop into a failure.
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 1000);
    std::array<std::uint8_t, 32> r{}, k{}, ka{};
    std::array<std::uint8_t, 64> k_hash{};
    crypto_core_ed25519_scalar_random(r.data());
    // R = r times the base point goes into the first 32 bytes of the forged signature. k is then
    // SHA-512 of R, the key and the message, reduced by scalar_reduce.
    ASSERT_EQ(crypto_scalarmult_ed25519_base_noclamp(forged.data(), r.data()), 0);
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    crypto_hash_sha512_update(&state, forged.data(), 32);
    crypto_hash_sha512_update(&state, mixed.data(), mixed.size());
    crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(payload.data()),
                              payload.size());
    crypto_hash_sha512_final(&state, k_hash.data());
    crypto_core_ed25519_scalar_reduce(k.data(), k_hash.data());
    // k is little-endian, so the low three bits of byte 0 are k mod 8. When they are zero, [k]
    // times the order-8 part is the neutral point.
    if ((k[0] & 7) != 0) continue;
    crypto_core_ed25519_scalar_mul(ka.data(), k.data(), secret.data());
    // S = r + k·secret makes [S]B = R + [k]group_key, which equals R + [k]mixed once the torsion
    // part vanishes.
    crypto_core_ed25519_scalar_add(forged.data() + 32, r.data(), ka.data());
    break;
  }
  // libsodium's own detached check accepts the forgery. The next line requires verify_artifact to
  // refuse it anyway.
  ASSERT_EQ(crypto_sign_verify_detached(forged.data(),
                                        reinterpret_cast<const unsigned char*>(payload.data()),
                                        payload.size(), mixed.data()),
            0);
  EXPECT_EQ(verify_artifact(payload, digest, "ed25519:" + base64(forged), mixed).error().text,
            kBadSignature);
}

// The caller picks which size message a wrong-length key reports. Odd-length hex gets the hex
// error instead, so it is detected before the size check.
TEST(DecodePublicKey, DecodesHexAndHoldsTheCallersSizeMessage) {
  TestSigner signer;
  const std::string hex = to_hex(signer.public_key());
  EXPECT_EQ(*decode_public_key(hex, kUpdateKeySizeMessage), signer.public_key());
  EXPECT_EQ(decode_public_key(hex.substr(2), kPackKeySizeMessage).error().text,
            "публичный ключ BankPack не 32 байта");
  EXPECT_EQ(decode_public_key(hex + "00", kUpdateKeySizeMessage).error().text,
            "публичный ключ не 32 байта");
  EXPECT_EQ(decode_public_key(hex.substr(1), kUpdateKeySizeMessage).error().text,
            "нечётная длина hex-строки");
}

TEST(BuiltInKey, IsThePublicHalfOfTheTestBuildsOwnSigningKey) {
  // The signing key is read before the skip, but it is only used in a test build.
  std::optional<TestSigner> signer = TestSigner::of_test_build();
  if (!kTestBuild) GTEST_SKIP() << "not a test build: the release key has no private half here";
  ASSERT_TRUE(signer.has_value()) << "the test build's signing key cannot be read";
  // The key compiled into the program must decode and equal the test signer's public half. A
  // fixture it signs must then pass verify_artifact against that built-in key.
  Result<PublicKey> built_in = decode_public_key(kPublicKeyHex, kUpdateKeySizeMessage);
  ASSERT_TRUE(built_in.has_value()) << built_in.error();
  EXPECT_EQ(*built_in, signer->public_key());
  // A fixture signed now passes the program's one check against the key it carries.
  const std::string payload = R"({"bank_id":"sber","version":"4"})";
  auto verified = verify_artifact(payload, sha256_hex(payload), signer->sign(payload), *built_in);
  EXPECT_TRUE(verified.has_value()) << verified.error();
}

}  // namespace
}  // namespace vellumark
