/*
 * Checks is_json_object_text against the core's JSON reader: the checker must accept exactly the
 * texts that the reader takes as a single JSON object. A table of chosen texts covers blanks,
 * escapes, surrogates, broken UTF-8, NUL bytes and the limits of numbers. A deep-nesting test
 * feeds 200,000 levels of brackets. A seeded random test damages two sample cards 30,000 times and
 * requires both to agree every time. reader_takes_as_object is the reference that every test
 * compares against.
 */
#include "json/json_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "json/json.h"

namespace vellumark {
namespace {

using namespace std::string_literals;

// Whether the core's reader takes a text as one JSON object that the page's JSON.parse takes
// alike: the reader also skips a leading byte-order mark and ends the text at a NUL byte, where
// JSON.parse fails.
bool reader_takes_as_object(std::string_view text) {
  // A leading byte-order mark or any NUL byte is refused before parsing, because in those two
  // cases the reader would accept text that JSON.parse rejects.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return false;
  // With exceptions turned off, a failed parse gives a discarded value instead of throwing, so any
  // malformed text ends as false.
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  return !value.is_discarded() && value.is_object();
}

TEST(JsonCheck, AgreesWithTheReaderOnEveryKindOfText) {
  // Number cases follow double range: 308 nines fit, but 309 nines exceed about 1.8e308 and fail,
  // as 1e309 does. 1e-400 underflows to zero and passes. "1" followed by 400 zeros and then e-100
  // is 1e300 and passes, while 400 nines with e-80 is about 1e320 and fails.
  const struct {
    std::string text;
    bool object;
  } cases[] = {
      {"{}", true},
      {" \t\r\n{ } \n", true},
      {R"({"name":"Иванов Иван","values":{"b":1,"a":[true,false,null,-0.5e+3,0,12]}})", true},
      {R"({"a":"\"\\\/\b\f\n\r\t\u0416\u0000","b":[[],{},[{}]]})", true},
      {R"({"emoji":"\ud83d\ude00","raw":"😀 ₽ €"})", true},
      {R"({"a":1,"a":2})", true},  // a repeated key is still JSON
      {"[1,2]", false},
      {"42", false},
      {"\"text\"", false},
      {"null", false},
      {"", false},
      {"   ", false},
      {"{", false},
      {R"({"a":)", false},
      {R"({"a":1,})", false},
      {R"({"a":1}{"b":2})", false},
      {R"({"a" 1})", false},
      {R"({a:1})", false},
      {R"({"a":[1,]})", false},
      {R"({"a":[1}})", false},
      {R"({"a":{]})", false},
      {R"({"a":tru})", false},
      {R"({"a":nul})", false},
      {R"({"a":True})", false},
      {R"({"a":"x\q"})", false},
      {R"({"a":"\u12G4"})", false},
      {R"({"a":"\u12"})", false},
      {R"({"a":"\ud800"})", false},
      {R"({"a":"\udc00\ud800"})", false},
      {R"({"a":"\ud800\u0041"})", false},
      {R"({"a":"\ud800x"})", false},
      {"{\"a\":\"x\x01\"}", false},
      {"{\"a\":\"tab\there\"}", false},
      {"{\"a\":\"\xff\"}", false},
      {"{\"a\":\"\xc0\xaf\"}", false},          // over-long slash
      {"{\"a\":\"\xed\xa0\x80\"}", false},      // an encoded surrogate
      {"{\"a\":\"\xf4\x90\x80\x80\"}", false},  // past U+10FFFF
      {"{\"a\":\"\xd0\"}", false},              // a cut two-byte sequence
      {"{\"a\":\"\xe2\x82\"}", false},          // a cut three-byte sequence
      {"{\"a\":\"\xd0\x96\xe2\x82\xac\xf0\x9f\x98\x80\"}", true},
      {"\xEF\xBB\xBF{\"a\":1}", false},
      {"{\"a\":1}\0"s, false},
      {"{\"a\":1}\0{\"junk\""s, false},
      {"{\"a\"\0:1}"s, false},
      {R"({"a":01})", false},
      {R"({"a":-})", false},
      {R"({"a":1.})", false},
      {R"({"a":.5})", false},
      {R"({"a":+1})", false},
      {R"({"a":1e})", false},
      {R"({"a":1e+})", false},
      {R"({"a":-0})", true},
      {R"({"a":1E5})", true},
      {R"({"a":18446744073709551616})", true},
      {R"({"a":1e308})", true},
      {R"({"a":1.7976931348623157e308})", true},
      {R"({"a":1e309})", false},
      {R"({"a":-1e400})", false},
      {R"({"a":0.0000001e-400})", true},
      {R"({"a":1e-400})", true},
      {"{\"a\":" + std::string(308, '9') + "}", true},
      {"{\"a\":" + std::string(309, '9') + "}", false},
      {"{\"a\":1" + std::string(400, '0') + "e-100}", true},
      {"{\"a\":" + std::string(400, '9') + "e-80}", false},
  };
  // Each case is held to both judges, so the table also proves that the reference reader gives the
  // listed answer.
  for (const auto& c : cases) {
    EXPECT_EQ(is_json_object_text(c.text), c.object) << c.text;
    EXPECT_EQ(reader_takes_as_object(c.text), c.object) << "the reader differs on " << c.text;
  }
}

// 200,000 levels would exhaust the stack of a checker that recursed once per bracket.
TEST(JsonCheck, FollowsAnyDepthWithoutRecursion) {
  constexpr std::size_t kDepth = 200'000;
  std::string deep = R"({"a":)" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
  EXPECT_TRUE(is_json_object_text(deep));
  // This removes the last ']' just before the closing '}', so the openers outnumber the closers by
  // one.
  deep.erase(deep.size() - 2, 1);  // one bracket short
  EXPECT_FALSE(is_json_object_text(deep));
}

// Random damage to real cards, judged by the checker and by the reader: they must agree on
// every text, whatever the damage hits.
TEST(JsonCheck, AgreesWithTheReaderOnDamagedCards) {
  const std::string cards[] = {
      R"({"name":"Петров Пётр Петрович","phone":"+7 (916) 123-45-67","updatedTs":1747000000000,)"
      R"("docs":[{"id":"doc-1","name":"паспорт.pdf","status":"done"}],"bankStates":{"sber":"ready"},)"
      R"("values":{"field_001":"г. Москва, ул. Профсоюзная, д. 104, кв. 17","sum":-1.25e3,"ok":true},)"
      R"("history":[{"ts":1700000000000,"text":"Стадия изменена на «Документы»"}],"x":null})",
      R"({"note":"строка\u0001\n\"кавычки\" \ud83d\ude00 €","list":[[],{},[0,-0.0,1E-2]]})",
  };
  // The palette holds bytes that hit structure, escapes, numbers, literals, a control character,
  // NUL, and UTF-8 lead, continuation and invalid bytes.
  const char palette[] = {'"',  '\\',   '{',    '}',    '[',    ']',    ',',    ':', 'u', 'e',
                          'E',  '-',    '+',    '.',    '0',    '9',    'n',    't', ' ', '\x01',
                          '\0', '\xd0', '\x96', '\x80', '\xff', '\xed', '\xf0', 'd', '8'};
  // The fixed seed makes the same damage happen on every run, so a failing round can be reproduced
  // from its number.
  std::mt19937 random(20);
  int objects = 0;
  for (int round = 0; round < 30000; ++round) {
    std::string text = cards[round % 2];
    // Each round makes one to three edits.
    const int edits = 1 + static_cast<int>(random() % 3);
    // The empty check matters because random() % text.size() would divide by zero once a
    // truncation empties the text.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      const char byte = palette[random() % sizeof palette];
      // The four kinds of damage are: overwrite a byte, insert one, delete one, or cut the text
      // off at `at`.
      switch (random() % 4) {
        case 0:
          text[at] = byte;
          break;
        case 1:
          text.insert(at, 1, byte);
          break;
        case 2:
          text.erase(at, 1);
          break;
        default:
          text.resize(at);
          break;
      }
    }
    // The reader's verdict is the expected answer; counting the accepted texts shows that both
    // outcomes were exercised.
    const bool expected = reader_takes_as_object(text);
    objects += expected;
    // ASSERT stops at the first disagreement and prints the round and the damaged text.
    ASSERT_EQ(is_json_object_text(text), expected) << "round " << round << ": " << text;
  }
  // The damage leaves a fair share of texts whole, so both answers were tried.
  EXPECT_GT(objects, 1000);
}

}  // namespace
}  // namespace vellumark
