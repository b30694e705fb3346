#include "ocr/machine_zone.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

namespace vellumark {
namespace {

// The check digits of the travel document specimen that the machine-readable zone's standard
// prints ("L898902C36UTO7408122F1204159ZE184226B<<<<<10"): letters count 10 to 35, fillers 0.
TEST(MachineZone, CheckDigitsAreTheSpecimensOwn) {
  const std::pair<std::string_view, std::optional<int>> cases[] = {
      {"L898902C3", 6},
      {"740812", 2},
      {"120415", 9},
      {"ZE184226B<<<<<", 1},
      {"L898902C36"
       "7408122"
       "1204159"
       "ZE184226B<<<<<1",
       0},
      // A character the zone never holds.
      {"l898902c3", std::nullopt},
      {"45 18", std::nullopt},
  };
  for (const auto& [field, check] : cases) EXPECT_EQ(machine_check_digit(field), check) << field;
}

}  // namespace
}  // namespace vellumark
