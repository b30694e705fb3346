#include "base/longest_matches.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vellumark {
namespace {

// The longest of `texts` that starts at `pos` of `line`, the first of equal ones, found by
// trying each.
std::optional<std::size_t> tried_at(const std::vector<std::string>& texts, std::string_view line,
                                    std::size_t pos) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty() || !line.substr(pos).starts_with(texts[i])) continue;
    if (!found || texts[i].size() > texts[*found].size()) found = i;
  }
  return found;
}

TEST(LongestMatches, FindsAtEachPlaceTheLongestTextThatStartsThere) {
  const std::vector<std::string> texts = {"Петрова", "Клиенты/Петрова", "ова", "", "ова", "/"};
  const std::string line = "Клиенты_Петрова, Клиенты/Петрова: нет";
  const LongestMatches matches(texts, line);
  for (std::size_t pos = 0; pos < line.size(); ++pos) {
    EXPECT_EQ(matches.at(pos), tried_at(texts, line, pos)) << pos;
  }
  EXPECT_EQ(matches.at(line.find("Петрова")), 0u);
  EXPECT_EQ(matches.at(line.find("Клиенты/")), 1u);
  EXPECT_EQ(matches.at(line.find("ова")), 2u);  // the first of two equal texts
}

// Texts and lines over three letters meet each other in every way: one inside another, at its
// start, at its end, overlapping.
TEST(LongestMatches, AgreesWithTryingEveryTextAtEveryPlace) {
  std::mt19937 random(67);
  const auto text = [&](std::size_t longest) {
    std::string made(std::uniform_int_distribution<std::size_t>(0, longest)(random), 'a');
    for (char& c : made) c = static_cast<char>('a' + random() % 3);
    return made;
  };
  for (int round = 0; round < 500; ++round) {
    std::vector<std::string> texts(std::uniform_int_distribution<int>(0, 12)(random));
    for (std::string& t : texts) t = text(6);
    const std::string line = text(60);
    const LongestMatches matches(texts, line);
    for (std::size_t pos = 0; pos < line.size(); ++pos) {
      ASSERT_EQ(matches.at(pos), tried_at(texts, line, pos)) << round << " at " << pos;
    }
  }
}

}  // namespace
}  // namespace vellumark
