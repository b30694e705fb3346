#include "app/folder_privacy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

mode_t folder_mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

void make_folder(const fs::path& folder, mode_t mode) {
  fs::create_directories(folder);
  ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
}

// Folders the program found open (an older release, a copy by hand) are closed to other users:
// the data folder, the local-data folder and the folders directly inside them. What lies deeper
// is out of reach once these are closed and stays as it is, and so do the user's own folders
// around them, files, and whatever a link inside points to.
TEST(FolderPrivacy, TheProgramsFoldersAreClosedWhenFoundOpenAndNothingElseIsTouched) {
  TempDir temp;
  const AppFolders folders{temp.path() / "share" / "ru.vellumark.desktop",
                           temp.path() / "state" / "ru.vellumark.desktop"};
  const fs::path data = folders.app_data_dir;
  const fs::path local = folders.local_data_dir;
  const fs::path outside = temp.path() / "outside";
  make_folder(temp.path() / "share", 0755);
  make_folder(data, 0755);
  make_folder(data / "documents", 0755);
  make_folder(data / "documents" / "c1", 0755);
  make_folder(data / "backups", 0750);
  make_folder(data / "bankpacks", 0700);
  make_folder(local, 0775);
  make_folder(local / "updates", 0777);
  make_folder(outside, 0755);
  fs::create_directory_symlink(outside, data / "linked");
  { std::ofstream(data / "vellumark.db") << "db"; }
  ASSERT_EQ(::chmod((data / "vellumark.db").c_str(), 0644), 0);

  keep_program_folders_private(folders);

  for (const fs::path& closed :
       {data, data / "documents", data / "backups", data / "bankpacks", local, local / "updates"}) {
    EXPECT_EQ(folder_mode_of(closed), 0700u) << closed;
  }
  EXPECT_EQ(folder_mode_of(data / "documents" / "c1"), 0755u);
  EXPECT_EQ(folder_mode_of(temp.path() / "share"), 0755u);
  EXPECT_EQ(folder_mode_of(outside), 0755u);
  EXPECT_EQ(folder_mode_of(data / "vellumark.db"), 0644u);

  // Folders that are not there yet are left for their first use.
  const AppFolders missing{temp.path() / "none" / "data", temp.path() / "none" / "state"};
  keep_program_folders_private(missing);
  EXPECT_FALSE(fs::exists(temp.path() / "none"));
}

}  // namespace
}  // namespace vellumark
