// The page scripts the program carries are their files' texts, byte for byte: the build step that
// carries them must not expand, split or drop anything (the scripts hold "${...}" templates).

#include "shell/page_scripts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace vellumark {
namespace {

const std::filesystem::path kFolder = VELLUMARK_PAGE_SCRIPTS_DIR;

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Carried {
  std::string_view file;
  const char* text;
};

// Every script the program declares, with its file.
constexpr Carried kCarried[] = {
    {"bridge_channel.js", kBridgeChannelScript},
    {"bridge_object.js", kBridgeObjectScript},
    {"directory_picker.js", kDirectoryPickerScript},
    {"page_leaving.js", kPageLeavingScript},
};

TEST(PageScripts, EachCarriedScriptIsItsFileAsItIs) {
  for (const Carried& carried : kCarried) {
    SCOPED_TRACE(std::string(carried.file));
    const std::filesystem::path path = kFolder / carried.file;
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::string(carried.text), file_text(path));
  }
}

TEST(PageScripts, EveryScriptOfTheFolderIsDeclared) {
  std::set<std::string> declared;
  for (const Carried& carried : kCarried) declared.emplace(carried.file);
  for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".js") continue;
    EXPECT_TRUE(declared.contains(name))
        << name << " is carried but has no declaration in shell/page_scripts.h and no row here";
  }
}

}  // namespace
}  // namespace vellumark
