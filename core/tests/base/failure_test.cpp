#include "base/failure.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "base/result.h"

namespace vellumark {
namespace {

// A failure passed up as a plain text would lose its trail: no such conversion compiles.
static_assert(!std::is_convertible_v<Failure, std::string>);
static_assert(!std::is_convertible_v<Failure, std::string_view>);
static_assert(!std::is_convertible_v<Result<int>, Result<std::string>>);

TEST(Failure, OfTheProgramsOwnEndsItsTrailInItsText) {
  const Failure own("папка клиентов не выбрана в Настройках");
  EXPECT_EQ(own.text, "папка клиентов не выбрана в Настройках");
  EXPECT_EQ(own.trail, "папка клиентов не выбрана в Настройках");
}

TEST(Failure, StepsGoBeforeTheTrailAndPrefixesBeforeTheTextEachKeepingTheOtherFace) {
  const Failure system("нет доступа", "open /a/b: Permission denied (os error 13)");
  const Failure passed = system.within("restore").prefixed("не открывается: ");
  EXPECT_EQ(passed.text, "не открывается: нет доступа");
  EXPECT_EQ(passed.trail, "restore: open /a/b: Permission denied (os error 13)");
  EXPECT_EQ(system.within("").trail, system.trail) << "an empty step adds nothing";

  const Failure retold = system.retold("файл не найден — выберите его заново");
  EXPECT_EQ(retold.text, "файл не найден — выберите его заново");
  EXPECT_EQ(retold.trail, system.trail);
}

TEST(Failure, TravelsWholeThroughFail) {
  auto step = []() -> Result<int> { return fail(Failure("нет места", "write /x: No space")); };
  auto caller = [&]() -> Result<std::string> {
    auto value = step();
    if (!value) return fail(value.error().within("saving"));
    return std::string("never");
  };
  const Result<std::string> outcome = caller();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().text, "нет места");
  EXPECT_EQ(outcome.error().trail, "saving: write /x: No space");
}

// A caller names its step around a whole body of steps: a failure anywhere in it gains the step
// once, a value passes through untouched, and steps nest outermost first.
TEST(WithinStep, NamesTheCallersStepOnceOnAFailureAndLeavesAValueAlone) {
  auto copy = []() -> Result<int> {
    return fail(Failure("нет прав доступа", "create /c/x.part: Permission denied (os error 13)"));
  };
  const Result<int> failed = within_step("restore /a/b.db over /c/x.db", [&] {
    return within_step("check a copy of the chosen file", copy);
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "нет прав доступа");
  EXPECT_EQ(failed.error().trail,
            "restore /a/b.db over /c/x.db: check a copy of the chosen file: create /c/x.part: "
            "Permission denied (os error 13)");

  const Result<int> value = within_step("count", []() -> Result<int> { return 7; });
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);
}

}  // namespace
}  // namespace vellumark
