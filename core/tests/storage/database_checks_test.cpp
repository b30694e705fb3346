#include "storage/database_checks.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

#include "base/temp_dir.h"

namespace vellumark {
namespace {

// A check stopped by its deadline says so, as a check that could not run.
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
  EXPECT_EQ(stopped.error().text,
            fmt::format("проверка базы не выполнена: проверка не закончилась за {} с",
                        kCheckTime.count() / 1000));
}

}  // namespace
}  // namespace vellumark
