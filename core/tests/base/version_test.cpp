#include "base/version.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

TEST(IsNewerVersion, ComparesDottedNumbersPartByPart) {
  struct Case {
    const char* candidate;
    const char* reference;
    bool newer;
  };
  const Case cases[] = {
      {"0.2.10", "0.2.9", true},
      {"0.2.9", "0.2.10", false},
      {"0.2.10", "0.2.10", false},
      {"vv1.0", "0.9", true},
      {"V1.0", "0.9", false},  // "V1" has no leading digits and counts as 0
      {" 1.0\n", "1.0", false},
      {"1.0.0", "1", false},
      {"1", "1.0.0", false},
      {"1.0.1", "1", true},
      {"1.2rc3", "1.2", false},
      {"1..3", "1.0.2", true},
      {"", "0", false},
      {"1.", "1", false},
      {"0.1", "", true},
      {"99999999999999999999", "1", false},  // beyond 64 bits: 0
      {"18446744073709551615", "18446744073709551614", true},
      {"18446744073709551616", "1", false},
      {"v 1.0", "0.9", false},  // no blank is trimmed after the "v"
      {"2.0", "10.0", false},   // numbers, not texts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_newer_version(c.candidate, c.reference), c.newer)
        << '"' << c.candidate << "\" vs \"" << c.reference << '"';
  }
}

TEST(VersionParts, KeepsEmptyPartsAsZero) {
  EXPECT_EQ(version_parts(""), std::vector<std::uint64_t>{0});
  EXPECT_EQ(version_parts("1..3."), (std::vector<std::uint64_t>{1, 0, 3, 0}));
  EXPECT_EQ(version_parts("0.2.10"), (std::vector<std::uint64_t>{0, 2, 10}));
  EXPECT_EQ(parse_version_part("12beta"), 12u);
  EXPECT_EQ(parse_version_part("-1"), 0u);
}

}  // namespace
}  // namespace vellumark
