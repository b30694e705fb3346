// Saving a download of the page where the user chose: over nothing, over an old file, over a link,
// and into a folder that is not there; after each, no ".part" file is left and what a link
// pointed to is untouched.

#include "web/download_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/failure_checks.h"
#include "base/temp_dir.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// One row of the parameter table; its name also ends the generated test's name.
struct DownloadCase {
  const char* name;
  const char* before;  // what is at the target: "nothing", "file" or "link"
  // When true, the target's folder is never created.
  bool folder_missing;
  // Whether save_page_download is expected to succeed.
  bool saved;
};

// Lets gtest print a failing row by its name rather than its raw bytes.
void PrintTo(const DownloadCase& row, std::ostream* out) { *out << row.name; }

class SavePageDownload : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(SavePageDownload, PutsTheDownloadInPlaceWithoutFollowingALink) {
  const DownloadCase& row = GetParam();
  TempDir temp("download");
  const fs::path downloaded = temp.path() / "download";
  const std::string calendar = "BEGIN:VCALENDAR\r\nSUMMARY:Позвонить Лебедеву\r\nEND:VCALENDAR\r\n";
  write_file(downloaded, calendar);
  // The folder is created only for rows that want it, so the missing-folder row fails with ENOENT.
  const fs::path folder = temp.path() / (row.folder_missing ? "missing" : "chosen");
  if (!row.folder_missing) fs::create_directory(folder);
  const fs::path target = folder / "напоминание.ics";
  const fs::path elsewhere = temp.path() / "elsewhere.txt";
  write_file(elsewhere, "not to be touched");
  if (std::string_view(row.before) == "file") write_file(target, "old");
  if (std::string_view(row.before) == "link") fs::create_symlink(elsewhere, target);

  Result<void> saved = save_page_download(downloaded, target);

  ASSERT_EQ(saved.has_value(), row.saved) << (saved ? "" : saved.error().text);
  if (row.saved) {
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(read_file(target), calendar);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // After a save the target is a regular file with mode 0600, whatever was there before. A link
    // at the target is replaced, not written through.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  } else {
    // The error text is the cause for ENOENT, while the trail keeps the system's own wording.
    EXPECT_EQ(saved.error().text, os_cause_text(ENOENT)) << saved.error();
    EXPECT_NE(saved.error().trail.find("No such file or directory"), std::string::npos)
        << saved.error();
    EXPECT_FALSE(fs::exists(target));
  }
  // These checks run for every row. No ".part" file is left beside the target, and the link's
  // destination and the downloaded file are unchanged.
  EXPECT_FALSE(fs::exists(fs::path(target) += ".part"));
  EXPECT_EQ(read_file(elsewhere), "not to be touched");
  EXPECT_EQ(read_file(downloaded), calendar);
}

INSTANTIATE_TEST_SUITE_P(Targets, SavePageDownload,
                         ::testing::Values(DownloadCase{"new_file", "nothing", false, true},
                                           DownloadCase{"over_an_old_file", "file", false, true},
                                           DownloadCase{"over_a_link", "link", false, true},
                                           DownloadCase{"into_a_missing_folder", "nothing", true,
                                                        false}),
                         [](const ::testing::TestParamInfo<DownloadCase>& info) {
                           // The generated test names end in the row name, such as over_a_link.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vellumark
