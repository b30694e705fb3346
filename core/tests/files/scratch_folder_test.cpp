#include "files/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <optional>

#include "base/failure_checks.h"
#include "base/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

void put_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

unsigned folder_mode(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST(ScratchFolder, APrivateFolderIsMadeAndGoesWithEverythingInIt) {
  TempDir dir;
  const fs::path root = dir.path() / "data" / "scratch";  // neither is there yet
  for (std::string_view prefix : {kRecognitionScratch, kDownloadScratch}) {
    SCOPED_TRACE(prefix);
    fs::path made;
    {
      Result<ScratchFolder> folder = ScratchFolder::create(root, prefix);
      ASSERT_TRUE(folder.has_value()) << folder.error();
      made = folder->path();
      EXPECT_EQ(made.parent_path(), root);
      EXPECT_TRUE(is_scratch_folder_name(made.filename().string())) << made;
      EXPECT_TRUE(made.filename().string().starts_with(prefix)) << made;
      EXPECT_EQ(folder_mode(root), 0700u);
      EXPECT_EQ(folder_mode(made), 0700u);
      fs::create_directories(made / "nested");
      put_text(made / "nested" / "page-1.png", "page");
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_empty(root));
  }
}

// A link in place of the scratch folder would carry a client's pages out of the data folder: it
// is set aside, kept as it is, and a real folder takes its place; what it points to stays empty.
TEST(ScratchFolder, ALinkAtTheScratchFolderIsSetAsideAndARealFolderMade) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path root = data / "scratch";
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  fs::create_directories(data);
  for (const char* aside : {"scratch-link", "scratch-link-2"}) {
    SCOPED_TRACE(aside);
    if (fs::exists(root)) fs::remove_all(root);
    fs::create_directory_symlink(outside, root);
    Result<ScratchFolder> folder = ScratchFolder::create(root, kRecognitionScratch);
    ASSERT_TRUE(folder.has_value()) << folder.error();
    put_text(folder->path() / "page-1.png", "page");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(root)));
    EXPECT_EQ(fs::read_symlink(data / aside), outside);
    EXPECT_TRUE(fs::is_empty(outside));
  }

  // Anything else at the name is no folder of the program's: refused, and left as it is.
  fs::remove_all(root);
  put_text(root, "the broker's");
  Result<ScratchFolder> refused = ScratchFolder::create(root, kRecognitionScratch);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(tells_system_cause(refused.error(), "", ENOTDIR));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root)));
}

// The folder is removed from the scratch folder's descriptor: should the path to it be swapped
// for a link meanwhile, nothing behind the link goes.
TEST(ScratchFolder, RemovalNeverGoesThroughALinkPutOnTheWayMeanwhile) {
  TempDir dir;
  const fs::path root = dir.path() / "scratch";
  const fs::path moved = dir.path() / "moved";
  const fs::path outside = dir.path() / "outside";
  std::optional<ScratchFolder> folder;
  {
    Result<ScratchFolder> made = ScratchFolder::create(root, kRecognitionScratch);
    ASSERT_TRUE(made.has_value()) << made.error();
    folder.emplace(std::move(*made));
  }
  const fs::path name = folder->path().filename();
  put_text(folder->path() / "page-1.png", "page");
  fs::create_directories(outside / name);
  put_text(outside / name / "kept.png", "someone's");
  fs::rename(root, moved);
  fs::create_directory_symlink(outside, root);
  folder.reset();
  EXPECT_FALSE(fs::exists(moved / name));
  EXPECT_TRUE(fs::exists(outside / name / "kept.png"));
}

TEST(ScratchFolder, OnlyThePrivateFoldersNamesAreTheirs) {
  for (const char* name : {"ocr-a1B2c3", "download-Zz9Yy8"}) {
    EXPECT_TRUE(is_scratch_folder_name(name)) << name;
  }
  for (const char* name : {"ocr-a1B2c", "ocr-a1B2c3d", "download-a1B2c!", "scratch-link", "notes",
                           "ocr-", "downloads-a1B2c3"}) {
    EXPECT_FALSE(is_scratch_folder_name(name)) << name;
  }
}

}  // namespace
}  // namespace vellumark
