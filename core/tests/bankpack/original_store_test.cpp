#include "bankpack/original_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "bankpack/shelf_fixture.h"
#include "base/failure_checks.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::names_in;
using test_support::read_file;
using test_support::write_file;

OriginalForm form(const std::string& name, const std::string& bytes) {
  return {name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

class OriginalStore : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_.path() / "bankpacks" / "tkb" / "original"; }
  TempDir temp_{"originals"};
};

TEST_F(OriginalStore, JudgesTheBlankCurrentOnlyByItsMarkerBesideAVisibleFile) {
  EXPECT_FALSE(original_is_current(folder(), "orig/tkb.signed.json"));  // no folder
  fs::create_directories(folder());
  write_file(folder() / ".shelf", " orig/tkb.signed.json\n");
  EXPECT_FALSE(original_is_current(folder(), "orig/tkb.signed.json"));  // only hidden files
  write_file(folder() / "анкета.pdf", "%PDF");
  EXPECT_TRUE(original_is_current(folder(), "orig/tkb.signed.json"));
  EXPECT_FALSE(original_is_current(folder(), "orig/tkb-2.signed.json"));
  // The entry's own text is not trimmed: blanks around it never match.
  EXPECT_FALSE(original_is_current(folder(), " orig/tkb.signed.json"));
  // A marker that is no regular file is never waited on, and means no current blank.
  fs::remove(folder() / ".shelf");
  fs::create_symlink("/dev/zero", folder() / ".shelf");
  EXPECT_FALSE(original_is_current(folder(), "orig/tkb.signed.json"));
  fs::remove(folder() / ".shelf");
  ASSERT_EQ(::mkfifo((folder() / ".shelf").c_str(), 0600), 0);
  EXPECT_FALSE(original_is_current(folder(), "orig/tkb.signed.json"));
}

TEST_F(OriginalStore, PutsTheNewFormInPlaceThenClearsTheRestAndWritesTheMarkerLast) {
  fs::create_directories(folder() / "kept-folder");
  write_file(folder() / "старая.pdf", "old");
  write_file(folder() / "new.pdf", "stale copy");
  write_file(folder() / ".shelf", "orig/old.signed.json");
  write_file(folder() / ".hidden", "h");
  write_file(temp_.path() / "outside.pdf", "outside");
  fs::create_symlink(temp_.path() / "outside.pdf", folder() / "link.pdf");

  ASSERT_TRUE(store_original(folder(), form("new.pdf", "%PDF-new"), "orig/new.signed.json"));
  // Links are not regular files: the link stays and what it names is untouched.
  EXPECT_EQ(names_in(folder()),
            (std::set<std::string>{".shelf", "kept-folder", "link.pdf", "new.pdf"}));
  EXPECT_EQ(read_file(folder() / "new.pdf"), "%PDF-new");
  EXPECT_EQ(read_file(folder() / ".shelf"), "orig/new.signed.json");
  EXPECT_EQ(read_file(temp_.path() / "outside.pdf"), "outside");

  // Folders that are made are private: the forms sit beside a broker's client data.
  const fs::path fresh = temp_.path() / "bankpacks" / "psb" / "original";
  ASSERT_TRUE(store_original(fresh, form("psb.pdf", "x"), "orig/psb.signed.json"));
  EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(fresh.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(OriginalStore, TouchesNothingThroughALinkedFolder) {
  const fs::path elsewhere = temp_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  write_file(elsewhere / "precious.pdf", "keep me");
  fs::create_directories(folder().parent_path());
  fs::create_directory_symlink(elsewhere, folder());

  Result<void> stored = store_original(folder(), form("new.pdf", "x"), "orig/new.signed.json");
  ASSERT_FALSE(stored);
  EXPECT_TRUE(tells_system_cause(stored.error(), "", ELOOP));
  EXPECT_EQ(names_in(elsewhere), (std::set<std::string>{"precious.pdf"}));

  // The same when the bank's own folder is the link.
  fs::remove(folder());
  fs::remove(folder().parent_path());
  fs::create_directory_symlink(elsewhere, folder().parent_path());
  EXPECT_FALSE(store_original(folder(), form("new.pdf", "x"), "orig/new.signed.json"));
  EXPECT_EQ(names_in(elsewhere), (std::set<std::string>{"precious.pdf"}));
}

}  // namespace
}  // namespace vellumark
