/*
 * Tests the three record readers (update manifest, signed pack envelope, shelf index) through
 * their results and their exact failure messages. outcome_of wraps each reader so that a case
 * compares a single string: "ok" or the failure text with its line and column. Tables cover
 * structural faults, syntax faults in kept and skipped values, and invalid UTF-8. Further tests
 * check the object and array forms, entry order, that the payload text is kept exactly, and that a
 * million levels of nesting inside unknown values are skipped without recursion.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/failure_checks.h"
#include "json/records_json.h"

namespace vellumark {
namespace {

// Runs one text reader and gives its failure message, or "ok".
using TextReaderFn = std::function<std::string(std::string_view)>;

// Record is deduced from the reader's Result type, so one helper wraps all three readers.
template <class Record>
TextReaderFn outcome_of(Result<Record> (*reader)(std::string_view)) {
  // The lambda captures only the function pointer, so it copies freely into std::function.
  return [reader](std::string_view text) {
    Result<Record> read = reader(text);
    // Only error().text is compared, so both the message and its position must match character for
    // character.
    return read ? std::string("ok") : read.error().text;
  };
}

// These wrappers live at namespace scope, so they outlive every case table that refers to them.
const TextReaderFn manifest = outcome_of(&parse_update_manifest);
const TextReaderFn envelope = outcome_of(&parse_signed_pack_envelope);
const TextReaderFn shelf_index = outcome_of(&parse_shelf_index);

struct TextCase {
  const char* what;
  // This is a reference, not a copy; it is valid only because it always binds one of the
  // namespace-level wrappers above.
  const TextReaderFn& reader;
  std::string text;
  // Either "ok" or the exact failure text.
  std::string expected;
};

TEST(RecordText, FaultsCarryTheReadersMessageAndPosition) {
  // In array form, fields are taken by position. Four to six strings are accepted (the four-string
  // form is read successfully below), seven strings give "trailing characters", and three give
  // "invalid length".
  const std::vector<TextCase> cases = {
      {"empty text", manifest, "", "EOF while parsing a value at line 1 column 0"},
      {"only blanks", envelope, " \n ", "EOF while parsing a value at line 2 column 1"},
      {"byte-order mark", manifest, "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"first missing field is named", manifest, R"({"version":"1","signature":"g"})",
       "missing field `url` at line 1 column 31"},
      {"key differing in case is unknown", manifest,
       R"({"Version":"1","url":"u","sha256":"s","signature":"g"})",
       "missing field `version` at line 1 column 54"},
      {"repeated key, whatever its second value", manifest, R"({"url":"a","version":"1","url":5})",
       "duplicate field `url` at line 1 column 30"},
      {"null for a text with default", manifest,
       R"({"version":"1","url":"u","sha256":"s","signature":"g","released_at":null})",
       "invalid type: null, expected a string at line 1 column 69"},
      {"seven strings", manifest, R"(["1","u","s","g","r","n","x"])",
       "trailing characters at line 1 column 25"},
      {"six strings and a trailing comma", manifest, R"(["1","u","s","g","r","n",])",
       "trailing comma at line 1 column 26"},
      {"array too short", manifest, R"(["1","u","s"])",
       "invalid length 3, expected struct UpdateManifest with 6 elements at line 1 column 13"},
      {"second record", envelope, R"(["a","b","c"] ["a","b","c"])",
       "trailing characters at line 1 column 15"},
      {"payload as an object", envelope, R"({"sha256":"a","signature":"b","payload":{}})",
       "invalid type: map, expected a string at line 1 column 41"},
      {"envelope as a string", envelope, R"("pa\"ck")",
       "invalid type: string \"pa\\\"ck\", expected struct SignedPackEnvelope at line 1 column 1"},
      {"envelope as a number", envelope, "-1.5e3",
       "invalid type: floating point `-1500.0`, expected struct SignedPackEnvelope at line 1 "
       "column 1"},
      {"position on a later line", envelope, "{\n  \"sha256\": 5\n}",
       "invalid type: integer `5`, expected a string at line 2 column 13"},
      {"schema as a number", shelf_index, R"({"schema":1,"packs":[]})",
       "invalid type: integer `1`, expected a string at line 1 column 11"},
      {"packs missing", shelf_index, R"({"schema":"v1"})",
       "missing field `packs` at line 1 column 15"},
      {"packs null", shelf_index, R"({"packs":null})",
       "invalid type: null, expected a sequence at line 1 column 10"},
      {"empty array names the place of packs", shelf_index, "[]",
       "invalid length 1, expected struct ShelfIndex with 2 elements at line 1 column 2"},
      {"original as a number", shelf_index,
       R"({"packs":[{"bank_id":"a","version":"1","file":"f","original":5}]})",
       "invalid type: integer `5`, expected a string at line 1 column 62"},
      {"first bad entry ends the reading", shelf_index,
       R"({"packs":[["a","1","f"],{"bank_id":"b","version":"1"},7]})",
       "missing field `file` at line 1 column 53"},
      {"entry of the wrong kind", shelf_index, R"({"packs":[true]})",
       "invalid type: boolean `true`, expected struct ShelfEntry at line 1 column 11"},
      // Syntax faults, inside known and skipped values alike.
      {"unclosed object", envelope, R"({"sha256")",
       "EOF while parsing an object at line 1 column 9"},
      {"missing colon", envelope, R"({"sha256" "a"})", "expected `:` at line 1 column 11"},
      {"missing comma in object", envelope, R"({"x":1 "y":2})",
       "expected `,` or `}` at line 1 column 8"},
      {"trailing comma in object", envelope, R"({"x":{"a":1,},"y":2})",
       "trailing comma at line 1 column 13"},
      {"missing comma in list", envelope, R"({"x":[1 2]})",
       "expected `,` or `]` at line 1 column 9"},
      {"unclosed list", envelope, R"({"x":[1,[)", "EOF while parsing a list at line 1 column 9"},
      {"unclosed outer list", manifest, R"(["1")", "EOF while parsing a list at line 1 column 4"},
      // A text cut short reads the same whether the reader keeps or skips the value.
      {"text ends after an opened record list", manifest, "[",
       "EOF while parsing a list at line 1 column 1"},
      {"text ends after a list of packs", shelf_index, R"({"packs":[)",
       "EOF while parsing a list at line 1 column 10"},
      {"text ends after a skipped list", envelope, R"({"packs":[)",
       "EOF while parsing a list at line 1 column 10"},
      {"text ends in blanks after a skipped list", envelope, R"({"packs":[ )",
       "EOF while parsing a list at line 1 column 11"},
      {"text ends after a list element's comma", envelope, R"({"x":[1,)",
       "EOF while parsing a value at line 1 column 8"},
      {"text ends after a record member's comma", envelope, R"({"a":1,)",
       "EOF while parsing a value at line 1 column 7"},
      {"text ends after a skipped member's comma", envelope, R"({"x":{"a":1, )",
       "EOF while parsing a value at line 1 column 13"},
      {"text ends after an opened skipped object", envelope, R"({"x":{)",
       "EOF while parsing an object at line 1 column 6"},
      {"key not a string", envelope, R"({"x":{1:2}})", "key must be a string at line 1 column 7"},
      {"unclosed string", envelope, R"({"sha256":"abc)",
       "EOF while parsing a string at line 1 column 14"},
      {"bad escape", envelope, R"({"x":"a\q"})", "invalid escape at line 1 column 9"},
      {"bad hex escape", envelope, R"({"sha256":"\u12G4"})", "invalid escape at line 1 column 16"},
      {"bad number", envelope, R"({"x":-})", "invalid number at line 1 column 7"},
      {"leading zero", envelope, R"({"x":01})", "invalid number at line 1 column 7"},
      {"bad literal", envelope, R"({"x":nul})", "expected ident at line 1 column 9"},
      {"no value", envelope, R"({"x":})", "expected value at line 1 column 6"},
      {"control character in a string", envelope, "{\"sha256\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 13"},
      {"lone leading surrogate", envelope, R"({"sha256":"\ud800x"})",
       "lone leading surrogate in hex escape at line 1 column 18"},
      {"leading surrogate before a plain escape", envelope, R"({"sha256":"\ud800\u0041"})",
       "lone leading surrogate in hex escape at line 1 column 23"},
      {"two leading surrogates", envelope, R"({"x":["\uDBFF\uD800"]})",
       "lone leading surrogate in hex escape at line 1 column 19"},
      {"lone trailing surrogate", envelope, R"({"sha256":"\udc00"})",
       "invalid unicode code point at line 1 column 12"},
  };
  // Each case runs its own reader; what names the failing case.
  for (const TextCase& c : cases) EXPECT_EQ(c.reader(c.text), c.expected) << c.what;
}

// The column is that of the first byte that cannot continue a valid sequence. In
// {"sha256":"ab\x80"} the stray byte is character 14. In the truncated case the fault falls on the
// closing quote, column 13, which cannot follow the lead byte 0xD0.
TEST(RecordText, InvalidUtf8InAStringIsRefusedAtItsByte) {
  const std::vector<TextCase> cases = {
      {"stray continuation byte", envelope, "{\"sha256\":\"ab\x80\"}",
       "invalid unicode code point at line 1 column 14"},
      {"byte that never starts UTF-8", envelope, "{\"payload\":\"\xFF\"}",
       "invalid unicode code point at line 1 column 13"},
      {"overlong slash", envelope, "{\"x\":\"\xC0\xAF\"}",
       "invalid unicode code point at line 1 column 7"},
      {"encoded surrogate in a skipped value", envelope, "{\"x\":[\"\xED\xA0\x80\"]}",
       "invalid unicode code point at line 1 column 9"},
      {"above U+10FFFF", envelope, "{\"x\":\"\xF4\x90\x80\x80\"}",
       "invalid unicode code point at line 1 column 8"},
      {"truncated sequence before the quote", envelope, "{\"sha256\":\"\xD0\"}",
       "invalid unicode code point at line 1 column 13"},
      {"invalid byte in a key", envelope, "{\"sha\xFF\":\"a\"}",
       "invalid unicode code point at line 1 column 6"},
  };
  // These cases run the same way as the syntax table.
  for (const TextCase& c : cases) EXPECT_EQ(c.reader(c.text), c.expected) << c.what;
}

TEST(RecordText, ManifestReadsInObjectAndArrayForm) {
  for (std::string text :
       {R"({"version":"0.3.0","url":"u","sha256":"s","signature":"g"})", R"(["0.3.0","u","s","g"])",
        "\t{\"\\u0076ersion\":\"0.3.0\",\"url\":\"u\",\"extra\":{\"a\":[1,{\"b\":null}]},"
        "\"sha256\":\"s\",\"signature\":\"g\"}\r\n  \n"}) {
    Result<UpdateManifest> read = parse_update_manifest(text);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(read->version, "0.3.0");
    EXPECT_EQ(read->signature, "g");
    // When released_at and notes are absent they default to empty strings.
    EXPECT_EQ(read->released_at, "");
    EXPECT_EQ(read->notes, "");
  }
  Result<UpdateManifest> full = parse_update_manifest(
      R"(["1","u","s","g","2025-01-01","\u041f\u0440\u0438\u0432\u0435\u0442 \ud83d\ude00 \"ok\"\n"])");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->released_at, "2025-01-01");
  EXPECT_EQ(full->notes, "Привет \xF0\x9F\x98\x80 \"ok\"\n");
}

// Entries may be objects with members in any order or three-string arrays. A null or absent
// original gives an empty optional, unknown members are skipped, and schema defaults to empty.
TEST(RecordText, ShelfIndexKeepsEntriesInTextOrder) {
  Result<ShelfIndex> index = parse_shelf_index(R"({
    "packs": [
      {"bank_id": "sber", "version": "2", "file": "sber.json", "original": "sber-form.json"},
      {"file": "vtb.json", "version": "1.0.1", "bank_id": "vtb", "original": null},
      ["alfa", "3", "alfa.json"],
      {"bank_id": "дом", "version": "", "file": "", "unknown": [[[]]]}
    ]
  })");
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(index->schema, "");
  ASSERT_EQ(index->packs.size(), 4u);
  EXPECT_EQ(index->packs[0].bank_id, "sber");
  EXPECT_EQ(index->packs[0].original, "sber-form.json");
  EXPECT_EQ(index->packs[1].bank_id, "vtb");
  EXPECT_EQ(index->packs[1].version, "1.0.1");
  // A null original reads the same as a missing one.
  EXPECT_FALSE(index->packs[1].original);
  EXPECT_EQ(index->packs[2].file, "alfa.json");
  EXPECT_FALSE(index->packs[2].original);
  EXPECT_EQ(index->packs[3].bank_id, "дом");
  EXPECT_FALSE(index->packs[3].original);

  // In array form the index is read positionally: schema first, then packs.
  Result<ShelfIndex> array_form = parse_shelf_index(R"(["1",[]])");
  ASSERT_TRUE(array_form) << array_form.error();
  EXPECT_EQ(array_form->schema, "1");
  EXPECT_TRUE(array_form->packs.empty());
}

// The payload is a JSON string decoded once: its \" becomes a quote and its \\n becomes
// backslash-n, so the embedded JSON keeps its own escape. The unknown "note" member is skipped.
TEST(RecordText, EnvelopeKeepsThePayloadTextExactly) {
  Result<SignedPackEnvelope> read = parse_signed_pack_envelope(
      R"({"note":"x","sha256":"sha256:AB","signature":"ed25519:Zg==","payload":"{\"bank_id\":\"sber\",\"t\":\"\\n\"}"})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->sha256, "sha256:AB");
  EXPECT_EQ(read->payload, R"({"bank_id":"sber","t":"\n"})");
}

// Text from the network is read before its signature is checked: nesting of any depth inside an
// unknown value must be checked and skipped without using the stack per level.
TEST(RecordText, DeeplyNestedUnknownValuesAreSkippedWithoutRecursion) {
  // Levels alternate between a list and an object with key "k", so both kinds of skipping are
  // exercised at depth.
  constexpr std::size_t depth = 1'000'000;
  std::string nested;
  // Each level takes at most five opening characters and one closing character; the extra room
  // covers the number and the wrapper.
  nested.reserve(depth * 6 + 16);
  for (std::size_t i = 0; i < depth; ++i) nested += (i % 2 == 0) ? "[" : "{\"k\":";
  nested += "1";
  // Counting i down from depth-1 closes each level with the kind that index i opened, so the
  // brackets match in reverse order.
  for (std::size_t i = depth; i-- > 0;) nested += (i % 2 == 0) ? "]" : "}";

  // The deep value comes before the known fields, so the reader must skip all of it and still find
  // them.
  const std::string good =
      R"({"deep":)" + nested + R"(,"sha256":"s","signature":"g","payload":"p"})";
  Result<SignedPackEnvelope> read = parse_signed_pack_envelope(good);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->payload, "p");

  // A million unclosed brackets must be refused; the error is at the last character, so its column
  // equals the text length.
  const std::string unclosed = R"({"deep":)" + std::string(depth, '[');
  Result<SignedPackEnvelope> refused = parse_signed_pack_envelope(unclosed);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            "EOF while parsing a list at line 1 column " + std::to_string(unclosed.size()));

  // The same skipping must also work for an unknown member inside a shelf entry.
  Result<ShelfIndex> in_entry = parse_shelf_index(
      R"({"packs":[{"bank_id":"a","version":"1","file":"f","x":)" + nested + "}]}");
  ASSERT_TRUE(in_entry) << in_entry.error();
  EXPECT_EQ(in_entry->packs.size(), 1u);
}

}  // namespace
}  // namespace vellumark
