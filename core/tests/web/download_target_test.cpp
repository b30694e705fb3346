// Saving a download of the page where the user chose: over nothing, over an old file, over a link,
// and into a folder that is not there; after each, no ".part" file is left and what a link
// pointed to is untouched.

#include "web/download_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "base/failure_checks.h"
#include "base/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Case {
  const char* name;
  const char* before;  // what is at the target: "nothing", "file" or "link"
  bool folder_missing;
  bool saved;
};

void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

class SavePageDownload : public ::testing::TestWithParam<Case> {};

TEST_P(SavePageDownload, PutsTheDownloadInPlaceWithoutFollowingALink) {
  const Case& row = GetParam();
  TempDir temp("download");
  const fs::path downloaded = temp.path() / "download";
  const std::string calendar = "BEGIN:VCALENDAR\r\nSUMMARY:Позвонить Лебедеву\r\nEND:VCALENDAR\r\n";
  write(downloaded, calendar);
  const fs::path folder = temp.path() / (row.folder_missing ? "missing" : "chosen");
  if (!row.folder_missing) fs::create_directory(folder);
  const fs::path target = folder / "напоминание.ics";
  const fs::path elsewhere = temp.path() / "elsewhere.txt";
  write(elsewhere, "not to be touched");
  if (std::string_view(row.before) == "file") write(target, "old");
  if (std::string_view(row.before) == "link") fs::create_symlink(elsewhere, target);

  Result<void> saved = save_page_download(downloaded, target);

  ASSERT_EQ(saved.has_value(), row.saved) << (saved ? "" : saved.error().text);
  if (row.saved) {
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(read(target), calendar);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  } else {
    EXPECT_EQ(saved.error().text, os_cause_text(ENOENT)) << saved.error();
    EXPECT_NE(saved.error().trail.find("No such file or directory"), std::string::npos)
        << saved.error();
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_FALSE(fs::exists(fs::path(target) += ".part"));
  EXPECT_EQ(read(elsewhere), "not to be touched");
  EXPECT_EQ(read(downloaded), calendar);
}

INSTANTIATE_TEST_SUITE_P(Targets, SavePageDownload,
                         ::testing::Values(Case{"new_file", "nothing", false, true},
                                           Case{"over_an_old_file", "file", false, true},
                                           Case{"over_a_link", "link", false, true},
                                           Case{"into_a_missing_folder", "nothing", true, false}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vellumark
