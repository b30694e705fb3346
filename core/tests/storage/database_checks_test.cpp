#include "storage/database_checks.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <utility>

#include "base/temp_dir.h"

namespace vellumark {
namespace {

// A check stopped by its deadline says so, with the time it had, as a check that could not run.
TEST(CheckIntegrity, AStopAtTheDeadlineIsToldAsSuch) {
  TempDir dir;
  auto db = Connection::open(dir.path() / "many.db");
  ASSERT_TRUE(db->exec(
      "CREATE TABLE t (x TEXT PRIMARY KEY); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
      "1 FROM n WHERE i < 20000) INSERT INTO t SELECT 'row ' || i FROM n;"));
  ASSERT_TRUE(check_integrity(*db));
  db->stop_statements_after(std::chrono::milliseconds(0));
  auto stopped = check_integrity(*db);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text, "проверка базы не выполнена: проверка не закончилась за 0 с");
}

// A file chosen for a restore gets at least the least time, and a large one enough that the
// broker's own large backup is checked on a machine and disk many times slower than a desktop.
TEST(CheckIntegrity, AChosenFileGetsTimeByItsSize) {
  using std::chrono::seconds;
  const std::pair<std::uint64_t, seconds> cases[] = {
      {0, seconds(20)},
      {50ull << 20, seconds(20)},
      {80ull << 20, seconds(20)},
      {1'670'000'000ull, seconds(398)},
      {64ull << 30, seconds(16384)},
  };
  for (const auto& [bytes, time] : cases) {
    EXPECT_EQ(std::chrono::duration_cast<seconds>(chosen_file_check_time(bytes)), time) << bytes;
  }
}

}  // namespace
}  // namespace vellumark
