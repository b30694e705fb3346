#include "files/file_rename.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "base/os_error.h"
#include "base/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string read(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

TEST(RenameFile, ReplacesTheTargetOrFailsWithTheSystemTextAndChangesNothing) {
  TempDir dir;
  const fs::path from = dir.path() / "part";
  const fs::path to = dir.path() / "whole";
  write(from, "new");
  write(to, "old");
  ASSERT_TRUE(rename_file(from, to).has_value());
  EXPECT_EQ(read(to), "new");
  EXPECT_FALSE(fs::exists(from));

  Result<void> missing = rename_file(from, to);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), os_error_text(ENOENT));
  EXPECT_EQ(read(to), "new");
}

}  // namespace
}  // namespace vellumark
