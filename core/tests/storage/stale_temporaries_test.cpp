#include "storage/stale_temporaries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure_checks.h"
#include "storage/database.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::read_file;
using test_support::TestApp;
using test_support::write_file;

namespace fs = std::filesystem;

// Only the program's own temporary names go, and only where the program writes them.
TEST(StaleTemporaries, OnlyTheProgramsOwnNamesGoAndNoLinkIsFollowed) {
  TestApp t;
  const fs::path data = t.data();
  const fs::path elsewhere = t.temp.path() / "elsewhere";
  fs::create_directories(data);
  fs::create_directories(elsewhere);
  fs::create_symlink(elsewhere, data / "backups");  // a linked backups folder is not entered
  for (std::string name : {"vellumark-1.db.part", "vellumark.restore-tmp"}) {
    write_file(elsewhere / name, "the user's");
  }
  write_file(elsewhere / "victim.db", "victim");
  fs::create_symlink(elsewhere / "victim.db", data / "vellumark-pre-restore-5.db.part");
  fs::create_directory(data / "vellumark-pre-restore-6.db.part");  // a folder is never removed
  const std::vector<std::string> not_ours = {"vellumark-pre-restore-.db.part",
                                             "vellumark-pre-restore-7x.db.part",
                                             "vellumark-8.db.part",
                                             "other.restore-tmp",
                                             "settings.json.part",
                                             "notes.part"};
  for (const std::string& name : not_ours) write_file(data / name, "kept");

  ASSERT_TRUE(open_and_migrate(t.database()).has_value());

  EXPECT_FALSE(fs::is_symlink(data / "vellumark-pre-restore-5.db.part"));
  EXPECT_EQ(read_file(elsewhere / "victim.db"), "victim");
  EXPECT_TRUE(fs::is_directory(data / "vellumark-pre-restore-6.db.part"));
  EXPECT_EQ(read_file(elsewhere / "vellumark-1.db.part"), "the user's");
  EXPECT_EQ(read_file(elsewhere / "vellumark.restore-tmp"), "the user's");
  for (const std::string& name : not_ours) EXPECT_EQ(read_file(data / name), "kept") << name;
}

// A copy is opened for its check, so a kill during the check leaves SQLite's files beside it
// under the copy's name; they go with the copy, while the live database's own stay.
TEST(StaleTemporaries, CompanionsOfAKilledChecksCopyGoWithIt) {
  TestApp t;
  const fs::path data = t.data();
  fs::create_directories(data / "backups");
  ASSERT_TRUE(open_and_migrate(t.database()).has_value());
  const std::vector<std::string> left_by_kills = {
      "vellumark.restore-tmp-wal",           "vellumark.restore-tmp-shm",
      "vellumark-pre-restore-9.db.part-wal", "vellumark-pre-restore-9.db.part-journal",
      "backups/vellumark-3.db.part-wal",     "backups/vellumark-3.db.part-shm"};
  const std::vector<std::string> not_ours = {"notes.part-wal", "vellumark-3.db-wal",
                                             "backups/vellumark-3.db-shm", "settings.json-wal"};
  for (const std::string& name : left_by_kills) write_file(data / name, "");
  for (const std::string& name : not_ours) write_file(data / name, "kept");

  auto reopened = open_and_migrate(t.database());
  ASSERT_TRUE(reopened.has_value()) << reopened.error();

  for (const std::string& name : left_by_kills) EXPECT_FALSE(fs::exists(data / name)) << name;
  for (const std::string& name : not_ours) EXPECT_EQ(read_file(data / name), "kept") << name;
  // The live database's log and index stay while it is open.
  EXPECT_TRUE(fs::exists(data / "vellumark.db-wal"));
  EXPECT_TRUE(fs::exists(data / "vellumark.db-shm"));
}

}  // namespace
}  // namespace vellumark
