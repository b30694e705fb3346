/*
 * Tests the two renames of the files module in a temporary folder. rename_file must put the source
 * over an existing target, and when the source is gone it must fail with the system's ENOENT text
 * and leave the target alone. rename_to_free_name walks numbered candidate names from 1 upward,
 * passes over every name already held or refused by the companion check, and moves the part file
 * to the first one left.
 */
#include "files/file_rename.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/failure_checks.h"
#include "base/os_error.h"
#include "base/temp_dir.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

TEST(RenameFile, ReplacesTheTargetOrFailsWithTheSystemTextAndChangesNothing) {
  TempDir dir;
  const fs::path from = dir.path() / "part";
  const fs::path to = dir.path() / "whole";
  write_file(from, "new");
  write_file(to, "old");
  // After the call the target holds the source's text and the source name is gone.
  ASSERT_TRUE(rename_file(from, to).has_value());
  EXPECT_EQ(read_file(to), "new");
  EXPECT_FALSE(fs::exists(from));

  // The source was moved by the first call, so this rename has nothing to move.
  Result<void> missing = rename_file(from, to);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(tells_system_cause(missing.error(), "", ENOENT));
  EXPECT_EQ(read_file(to), "new");
}

// A copy kept aside never replaces another: a name held by anything (a file, a dangling link) is
// passed over, and so is one whose companion names are taken; the first free one is taken.
TEST(RenameToFreeName, TakesTheFirstFreeNameAndReplacesNothing) {
  TempDir dir;
  // Number 1 maps to "copy.db" and every other number n to "copy-n.db".
  auto candidate = [&](unsigned number) {
    return dir.path() / (number == 1 ? "copy.db" : "copy-" + std::to_string(number) + ".db");
  };
  // A name is free for this check only while no "-wal" file sits beside it.
  auto log_free = [](const fs::path& name) { return !fs::exists(name.string() + "-wal"); };
  const fs::path part = dir.path() / "copy.db.part";
  write_file(candidate(1), "earlier");
  // A dangling link: fs::exists follows it and says false, so skipping it shows that the name
  // itself is looked at.
  fs::create_symlink(dir.path() / "nowhere", candidate(2));
  write_file(candidate(3).string() + "-wal", "a stray log");
  write_file(part, "new");

  Result<fs::path> taken = rename_to_free_name(part, candidate, log_free);
  ASSERT_TRUE(taken.has_value()) << taken.error();
  // Names 1 to 3 are each held a different way, so 4 is the first free one.
  EXPECT_EQ(*taken, candidate(4));
  EXPECT_EQ(read_file(candidate(4)), "new");
  EXPECT_EQ(read_file(candidate(1)), "earlier");
  EXPECT_TRUE(fs::is_symlink(candidate(2)));
  // Name 3 was skipped for its log only; nothing was put there.
  EXPECT_FALSE(fs::exists(candidate(3)));
  EXPECT_FALSE(fs::exists(part));

  // The part file was already moved, so even without a companion check this fails.
  Result<fs::path> missing = rename_to_free_name(part, candidate);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(tells_system_cause(missing.error(), "", ENOENT));
}

}  // namespace
}  // namespace vellumark
