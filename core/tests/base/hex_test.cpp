#include "base/hex.h"

#include <gtest/gtest.h>

#include "base/base64.h"

namespace vellumark {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Hex, WritesTwoLowerCaseDigitsPerByte) {
  EXPECT_EQ(to_hex(Bytes{0x00, 0x0F, 0xA0}), "000fa0");
  EXPECT_EQ(to_hex(Bytes{}), "");
}

TEST(Hex, DecodesTrimmedPairsAndNamesTheFault) {
  EXPECT_EQ(*hex_decode(" 000fA0\n"), (Bytes{0x00, 0x0F, 0xA0}));
  EXPECT_EQ(*hex_decode("   "), Bytes{});
  EXPECT_EQ(*hex_decode(""), Bytes{});
  EXPECT_EQ(hex_decode("abc").error().text, "нечётная длина hex-строки");
  for (const char* bad : {"0g", "00+1", "ж" /* two bytes, one pair */, "0x00"}) {
    EXPECT_EQ(hex_decode(bad).error().text, "hex: invalid digit found in string") << bad;
  }
}

TEST(Base64, DecodesOnlyTheStrictForm) {
  EXPECT_EQ(*base64_decode(""), Bytes{});
  EXPECT_EQ(*base64_decode("TWFu"), (Bytes{'M', 'a', 'n'}));
  EXPECT_EQ(*base64_decode("TWE="), (Bytes{'M', 'a'}));
  EXPECT_EQ(*base64_decode("TQ=="), (Bytes{'M'}));
  EXPECT_EQ(*base64_decode("+/+/"), (Bytes{0xFB, 0xFF, 0xBF}));
  for (const char* bad : {"TQ", "TWE", "TQ=", "TQ===", "T===", "TQ=A", "TW E", "TWE=\n",
                          "TWFu\nTWFu", "-_-_", "TR==", "TWF=", "====", "=TWF"}) {
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace vellumark
