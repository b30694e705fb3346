/*
 * Tests the path rules. strip_verbatim_prefix trims the text and drops a disk-form extended-length
 * prefix, check_path_syntax refuses forbidden textual forms, and confine_to_root resolves a path
 * on disk and keeps it under a root. The first two are driven by tables of strings.
 * confine_to_root runs in a fixture that builds a real tree with directory links, so canonical
 * results, escapes through links and missing folders can be observed.
 */
#include "paths/path_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/failure_checks.h"
#include "base/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

TEST(StripVerbatimPrefix, DropsOnlyTheDiskFormOfTheExtendedLengthPrefix) {
  struct Case {
    std::string text;
    std::string result;  // expected text when accepted
    bool accepted;
  };
  const Case cases[] = {
      {"  \\\\?\\C:\\Data  ", "C:\\Data", true},
      {"//?/d:/x", "d:/x", true},
      {"\u00a0/home/user/Клиенты\n", "/home/user/Клиенты", true},
      {"   ", "", true},
      {"C:\\Data", "C:\\Data", true},
      {"\\\\?\\UNC\\server\\share", "", false},
      {"\\\\?\\", "", false},
      {"\\\\?\\C:", "", false},
      {"//?/1:/x", "", false},
  };
  for (const Case& c : cases) {
    auto result = strip_verbatim_prefix(c.text);
    if (c.accepted) {
      ASSERT_TRUE(result.has_value()) << c.text;
      EXPECT_EQ(*result, c.result) << c.text;
    } else {
      ASSERT_FALSE(result.has_value()) << c.text;
      EXPECT_EQ(result.error().text, "путь: неподдерживаемый формат Windows") << c.text;
    }
  }
}

TEST(CheckPathSyntax, RefusesForbiddenFormsWithTheFirstOffendersMessage) {
  struct Case {
    std::string text;
    const char* error;  // nullptr: accepted
  };
  const char* kEmpty = "путь пуст";
  const char* kControl = "путь: управляющие символы";
  const char* kUnc = "путь: UNC-сетевой путь запрещён";
  const char* kDots = "путь: «..» запрещён";
  const char* kColon = "путь: двоеточие (ADS) запрещено";
  // The cases fix the order of checks: emptiness after trimming (an ideographic space counts as
  // blank), then control characters anywhere, then UNC forms (which also catch the verbatim
  // prefix), then per-component .. and colon checks, where the first offender decides. Only a
  // component that is exactly .. is refused, so ..b, c.. and . pass.
  const Case cases[] = {
      {"/home/user/Клиенты/Иванов И.И.", nullptr},
      {"C:\\a\\.\\b", nullptr},
      {"C:relative", nullptr},
      {"./a/..b/c..", nullptr},
      {"", kEmpty},
      {" \u3000 ", kEmpty},
      {"/a/..\t/b", kControl},  // control characters are tested before the components
      {"/a/\u0090b", kControl},
      {"\\\\server\\share", kUnc},
      {"//server/share", kUnc},
      {"\\\\?\\C:\\x", kUnc},
      {"C:\\a\\..\\b", kDots},
      {"/a/../b", kDots},
      {"..", kDots},
      {"/a/b/..", kDots},
      {"C:\\a\\b:stream", kColon},
      {" C:\\a", kColon},       // with a blank in front the drive's colon is part of a name
      {"/a/b:c/../d", kColon},  // whichever offender comes first decides
      {"/a/../b:c", kDots},
  };
  for (const Case& c : cases) {
    auto result = check_path_syntax(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.has_value()) << c.text << ": " << result.error();
    } else {
      ASSERT_FALSE(result.has_value()) << c.text;
      EXPECT_EQ(result.error().text, c.error) << c.text;
    }
  }
}

// A scratch tree: <tmp>/clients (the root), <tmp>/clients-old (a sibling whose name starts like
// the root's), <tmp>/outside, and links inside the root.
class ConfineToRoot : public ::testing::Test {
 protected:
  // escape leads out of the root and alias leads back inside it, so one tree serves both the
  // escaping-link and the staying-link cases.
  void SetUp() override {
    root_ = base_ / "clients";
    fs::create_directories(root_ / "Иванов" / "сканы");
    fs::create_directories(base_ / "clients-old" / "Петров");
    fs::create_directories(base_ / "outside");
    fs::create_directory_symlink(base_ / "outside", root_ / "escape");
    fs::create_directory_symlink(root_ / "Иванов", root_ / "alias");
  }

  TempDir scratch_{"confine"};
  // This relies on scratch_ being declared first: members initialize in declaration order, so
  // moving base_ above scratch_ would read an unbuilt TempDir.
  const fs::path base_ = scratch_.path();
  fs::path root_;
};

TEST_F(ConfineToRoot, ReturnsTheCanonicalPathOfFoldersInsideTheRoot) {
  auto inside = confine_to_root(root_, root_ / "Иванов" / "сканы");
  ASSERT_TRUE(inside.has_value()) << inside.error();
  // The result is compared with fs::canonical, so confine_to_root must return the fully resolved
  // path, not the text it was given.
  EXPECT_EQ(*inside, fs::canonical(root_ / "Иванов" / "сканы"));

  auto itself = confine_to_root(root_, root_);
  ASSERT_TRUE(itself.has_value()) << itself.error();
  EXPECT_EQ(*itself, fs::canonical(root_));

  // A "." or a trailing separator does not change where the path leads.
  auto dotted = confine_to_root(root_, fs::path(root_.string() + "/./Иванов/"));
  ASSERT_TRUE(dotted.has_value()) << dotted.error();
  EXPECT_EQ(*dotted, fs::canonical(root_ / "Иванов"));
}

TEST_F(ConfineToRoot, AcceptsARootThatIsItselfReachedThroughALink) {
  fs::create_directory_symlink(root_, base_ / "root-link");
  // The root is given through a link while the path names the real folder; acceptance means both
  // are compared after resolution.
  auto result = confine_to_root(base_ / "root-link", root_ / "Иванов");
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, fs::canonical(root_ / "Иванов"));
}

TEST_F(ConfineToRoot, RefusesEveryWayOut) {
  struct Case {
    fs::path path;
    std::string error;
  };
  // clients-old begins with the root's name, so containment must be judged by whole components.
  // Relative and empty paths get the absolute-path message instead.
  const Case cases[] = {
      {base_ / "clients-old" / "Петров", "путь вне разрешённой папки"},
      {base_ / "clients-old", "путь вне разрешённой папки"},
      {root_ / ".." / "outside", "путь вне разрешённой папки"},
      {root_ / "escape", "путь вне разрешённой папки"},
      {base_, "путь вне разрешённой папки"},
      {"/", "путь вне разрешённой папки"},
      {"clients/Иванов", "путь должен быть абсолютным"},
      {"", "путь должен быть абсолютным"},
  };
  for (const Case& c : cases) {
    auto result = confine_to_root(root_, c.path);
    ASSERT_FALSE(result.has_value()) << c.path;
    EXPECT_EQ(result.error().text, c.error) << c.path;
  }
}

TEST_F(ConfineToRoot, ReportsMissingFoldersWithTheSystemsText) {
  auto missing_path = confine_to_root(root_, root_ / "нет такой");
  ASSERT_FALSE(missing_path.has_value());
  // A missing folder is reported with its own prefix and the system's ENOENT cause, not as outside
  // the root.
  EXPECT_TRUE(tells_system_cause(missing_path.error(), "путь недоступен: ", ENOENT));

  // The root is resolved first; a relative path is refused before anything is looked at.
  auto missing_root = confine_to_root(base_ / "gone", root_ / "Иванов");
  ASSERT_FALSE(missing_root.has_value());
  EXPECT_TRUE(tells_system_cause(missing_root.error(), "корневая папка недоступна: ", ENOENT));
  auto relative = confine_to_root(base_ / "gone", "Иванов");
  ASSERT_FALSE(relative.has_value());
  EXPECT_EQ(relative.error().text, "путь должен быть абсолютным");
}

TEST_F(ConfineToRoot, ResolvesALinkThatStaysInsideTheRootToItsTarget) {
  // alias stays inside the root, so its canonical target is returned.
  auto result = confine_to_root(root_, root_ / "alias" / "сканы");
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, fs::canonical(root_ / "Иванов" / "сканы"));
}

}  // namespace
}  // namespace vellumark
