/*
 * These tests cover the bank-pack envelope helpers: decoding the built-in public key from hex,
 * checking a signed envelope's digest and then its signature, and decoding an original-form entry
 * from its JSON payload. Envelopes and payloads are built at run time with a fresh TestSigner, so
 * no key or signature is stored in the tests. Most checks compare the exact error text, so
 * rewording a message in the library breaks the matching case here.
 */
#include "bankpack/envelope.h"

#include <gtest/gtest.h>

#include <string>

#include "bankpack/shelf_fixture.h"
#include "base/failure_checks.h"
#include "json/records_json.h"

namespace vellumark {
namespace {

using test_support::base64;
using test_support::Bytes;
using test_support::envelope_text;
using test_support::original_payload;
using test_support::sha256_hex;
using test_support::TestSigner;

// Parses an envelope, records a non-fatal failure if parsing fails, and returns a default envelope
// so the test goes on and fails at its own checks instead of stopping here.
SignedPackEnvelope read_envelope(const std::string& text) {
  Result<SignedPackEnvelope> envelope = parse_signed_pack_envelope(text);
  EXPECT_TRUE(envelope) << envelope.error();
  return envelope.value_or(SignedPackEnvelope{});
}

TEST(PackKey, DecodesTheBuiltInFormAndNamesAWrongLength) {
  TestSigner signer;
  const std::string hex = to_hex(signer.public_key());
  // Blanks and a trailing newline around the hex are accepted, so the key text is trimmed before
  // it is decoded.
  ASSERT_TRUE(decode_pack_key(" " + hex + "\n"));
  EXPECT_EQ(*decode_pack_key(hex), signer.public_key());
  // Dropping two hex digits leaves an even-length string of 31 bytes, so the length check fires.
  // Dropping one digit (next line) gives an odd length, which the hex decoder refuses first.
  EXPECT_EQ(decode_pack_key(hex.substr(2)).error().text, "публичный ключ BankPack не 32 байта");
  EXPECT_EQ(decode_pack_key(hex.substr(1)).error().text, "нечётная длина hex-строки");
  // The length stays right and only the first digit pair is bad, so the hex decoder's own message
  // is expected; only its "hex: " prefix is pinned.
  EXPECT_TRUE(decode_pack_key("zz" + hex.substr(2)).error().text.starts_with("hex: "));
}

TEST(VerifyEnvelope, TrustsOnlyThePayloadThatWasSigned) {
  TestSigner signer;
  const std::string payload = test_support::pack_payload("tkb", "2.0");
  SignedPackEnvelope envelope = read_envelope(envelope_text(signer, payload));
  EXPECT_TRUE(verify_envelope(envelope, signer.public_key()));

  // The digest in its other accepted spellings.
  std::string upper = sha256_hex(payload);
  // Upper-case hex with a "sha256:" prefix must also verify, so the digest comparison accepts both
  // case and the prefix.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  envelope.sha256 = "sha256:" + upper;
  EXPECT_TRUE(verify_envelope(envelope, signer.public_key()));

  // A payload changed after signing fails on its digest, before any signature work.
  SignedPackEnvelope changed = envelope;
  // Changing one payload byte must give the digest message, not the signature message, which shows
  // the digest is compared first.
  changed.payload.back() = ' ';
  EXPECT_EQ(verify_envelope(changed, signer.public_key()).error().text,
            "контрольная сумма артефакта не совпадает");
  // A matching digest does not make a stranger's signature good.
  EXPECT_EQ(verify_envelope(envelope, TestSigner().public_key()).error().text,
            "подпись артефакта не прошла проверку");
}

TEST(DecodeOriginalEntry, TakesATrimmedPlainNameAndTheBytesUnchanged) {
  // The bytes hold a NUL and 0xff, so the length 11 is given explicitly; without it the string
  // would end at the NUL.
  const std::string bytes("%PDF-1.4\n\0\xff", 11);
  // Leading blanks and a tab are cut from the name, while dots inside it, as in "анкета.v2.pdf",
  // are kept.
  Result<OriginalForm> form = decode_original_entry(original_payload("  анкета.v2.pdf \t", bytes));
  ASSERT_TRUE(form) << form.error();
  EXPECT_EQ(form->name, "анкета.v2.pdf");
  EXPECT_EQ(std::string(form->bytes.begin(), form->bytes.end()), bytes);
  // A name of exactly 255 bytes is still a file name.
  EXPECT_TRUE(decode_original_entry(original_payload(std::string(251, 'a') + ".pdf", "x")));
}

// Each payload breaks exactly one rule, and the first failing check decides the message. "A name
// that is no text" has good data but fails on the name, while "no data" has a good name, so name
// checks run before data checks.
TEST(DecodeOriginalEntry, RefusesEachFaultWithItsMessageInOrder) {
  const std::string bad_name = "original: некорректное имя файла";
  const std::string data = base64(Bytes{1, 2, 3});
  struct Case {
    const char* what;
    std::string payload;
    std::string message;
  };
  // JSON parser errors keep the parser's words behind an "original: " prefix. A name of 251 + 4 =
  // 256 bytes is refused, one byte over the 255 accepted above.
  const Case cases[] = {
      {"no JSON", "{\"name\":", "original: EOF while parsing a value at line 1 column 8"},
      {"a second value", "{} {}", "original: trailing characters at line 1 column 4"},
      {"nested too deep", std::string(200, '[') + std::string(200, ']'),
       "original: recursion limit exceeded"},
      {"a list", "[\"a.pdf\",\"" + data + "\"]", bad_name},
      {"neither name nor data", "{}", bad_name},
      {"a name that is no text", "{\"name\":5,\"data\":\"" + data + "\"}", bad_name},
      {"blanks only", original_payload("   ", "x"), bad_name},
      {"two dots", original_payload("..", "x"), bad_name},
      {"two dots inside", original_payload("a..b.pdf", "x"), bad_name},
      {"a slash", original_payload("dir/a.pdf", "x"), bad_name},
      {"a backslash", original_payload("dir\\a.pdf", "x"), bad_name},
      {"a drive prefix", original_payload("C:a.pdf", "x"), bad_name},
      // Hidden names would be taken for the marker, or never shown as the blank.
      {"the marker's name", original_payload(".shelf", "x"), bad_name},
      {"a hidden name", original_payload(".a.pdf", "x"), bad_name},
      {"a control character", original_payload("a\x07.pdf", "x"), bad_name},
      {"a line break inside", original_payload("a\nb.pdf", "x"), bad_name},
      {"longer than a file name", original_payload(std::string(252, 'a') + ".pdf", "x"), bad_name},
      {"no data", "{\"name\":\"a.pdf\"}", "original: нет data"},
      {"data not a text", "{\"name\":\"a.pdf\",\"data\":[1]}", "original: нет data"},
      {"empty data", "{\"name\":\"a.pdf\",\"data\":\"\"}", "original: пустой файл"},
  };
  for (const Case& c : cases) {
    Result<OriginalForm> form = decode_original_entry(c.payload);
    // The case's label is streamed into every failure, so a broken case names itself.
    ASSERT_FALSE(form) << c.what;
    EXPECT_EQ(form.error().text, c.message) << c.what;
  }
  // Base64 without its fill is refused with the decoder's own words.
  Result<OriginalForm> unfilled = decode_original_entry("{\"name\":\"a.pdf\",\"data\":\"AQI\"}");
  // "AQI" is three characters, which is not a multiple of four, so the Base64 decoder refuses it
  // and its text follows the "original base64: " prefix.
  ASSERT_FALSE(unfilled);
  EXPECT_TRUE(unfilled.error().text.starts_with("original base64: ")) << unfilled.error();
}

}  // namespace
}  // namespace vellumark
