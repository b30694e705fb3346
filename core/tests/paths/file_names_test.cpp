/*
 * Tests the three file-name routines against tables of inputs. check_file_name must either accept
 * a name or return the exact message of the one rule it breaks. sanitize_download_name and
 * sanitize_folder_name must map each character to its expected replacement.
 */
#include "paths/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "base/failure_checks.h"
#include "base/repeated_text.h"

namespace vellumark {
namespace {

using test_support::repeat;

TEST(CheckFileName, KeepsNamesUsableOnEverySystemTheFilesMayReach) {
  struct Case {
    std::string name;
    const char* error;  // nullptr: accepted
  };
  // Messages are compared as exact text. The length limit counts bytes: 100 two-byte Cyrillic
  // letters make 200 bytes and pass, while 101 make 202 bytes and fail.
  const char* kLength = "имя: пустое или длиннее 200";
  const char* kChars = "имя: запрещённые символы";
  const char* kTrailing = "имя: точка/пробел в конце";
  const char* kReserved = "имя: зарезервировано Windows";
  // Reserved names are judged by the part before the first dot, in any letter case, with device
  // digits 1 to 9. So com9.db and LPT1.tar.gz fail, while COM0, COM10, LPT0.txt and console.db
  // pass.
  const Case cases[] = {
      {"a.txt", nullptr},
      {"vellumark-1700000000.db", nullptr},
      {"COM10", nullptr},
      {"COM0", nullptr},
      {"LPT0.txt", nullptr},
      {"console.db", nullptr},
      {"копия базы.db", nullptr},
      {std::string(200, 'a'), nullptr},
      {repeat("б", 100), nullptr},  // 200 bytes
      {"", kLength},
      {std::string(201, 'a'), kLength},
      {repeat("б", 101), kLength},
      {"a|b", kChars},
      {"a/b", kChars},
      {"a\\b", kChars},
      {"a:b", kChars},
      {"a\"b", kChars},
      {"a*b?<>", kChars},
      {"a\tb", kChars},
      {"a\u0085b", kChars},  // a C1 control character
      {"name.", kTrailing},
      {"name ", kTrailing},
      {"con ", kTrailing},  // the trailing rule comes before the reserved one
      {"CON", kReserved},
      {"con.txt", kReserved},
      {"LPT1.tar.gz", kReserved},
      {"nUl", kReserved},
      {"com9.db", kReserved},
  };
  for (const Case& c : cases) {
    auto result = check_file_name(c.name);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error();
    } else {
      // ASSERT ends the test at a wrongly accepted name, because the next line reads
      // result.error().
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error().text, c.error) << c.name;
    }
  }
}

TEST(SanitizeDownloadName, ReplacesEachCharacterOutsideTheSafeSetWithOneUnderscore) {
  // Nine Cyrillic letters and a space give ten underscores, one per character and not one per
  // byte. Slashes become underscores while dots stay.
  EXPECT_EQ(sanitize_download_name("Веллумарк 1.2.exe"), "__________1.2.exe");
  EXPECT_EQ(sanitize_download_name("../../etc/passwd"), ".._.._etc_passwd");
  EXPECT_EQ(sanitize_download_name("setup-0.2.11.exe"), "setup-0.2.11.exe");
  EXPECT_EQ(sanitize_download_name(""), "");
}

TEST(SanitizeFolderName, MapsForbiddenCharactersAndControlsButKeepsLetters) {
  EXPECT_EQ(sanitize_folder_name("Иванов И.И."), "Иванов И.И.");
  EXPECT_EQ(sanitize_folder_name("a\"*/:<>?\\|b"), "a_________b");
  // Tab and newline become a space, not an underscore as the punctuation above does.
  EXPECT_EQ(sanitize_folder_name("a\tb\nc"), "a b c");
  EXPECT_EQ(sanitize_folder_name("a\u007fb"), "a\u007fb");  // only characters up to U+0020 change
}

}  // namespace
}  // namespace vellumark
