#include "base/version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace vellumark {
namespace {

// The cases the page's version test reads too (version_cases.json): the page picks the pack it
// prints, and tells the shelf its version, by the same comparison the shelf sync makes.
TEST(IsNewerVersion, ComparesDottedNumbersPartByPartAsThePageDoes) {
  std::ifstream file(VELLUMARK_VERSION_CASES);
  ASSERT_TRUE(file) << "cannot read " << VELLUMARK_VERSION_CASES;
  const nlohmann::json cases = nlohmann::json::parse(file).at("cases");
  ASSERT_FALSE(cases.empty());
  for (const nlohmann::json& c : cases) {
    const std::string candidate = c.at("candidate").get<std::string>();
    const std::string reference = c.at("reference").get<std::string>();
    EXPECT_EQ(is_newer_version(candidate, reference), c.at("newer").get<bool>())
        << '"' << candidate << "\" vs \"" << reference << '"';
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
