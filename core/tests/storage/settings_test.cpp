/*
 * Tests for the settings file in a folder, driven through load_settings, update_setting,
 * read_settings_text, settings_text and setting_or_default. Writes are checked for a sorted,
 * indented file with owner-only permissions and no leftover temporary file. Reads are checked to
 * tolerate any JSON layout of an object of texts and to return an empty map for anything else. A
 * file the reader refuses is moved aside to a numbered ".bad" name on the next change, while a
 * file that exists but cannot be read makes the change fail and stays untouched. One size cap,
 * kMaxSettingsBytes, limits both what is read and what is written.
 */
#include "storage/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/failure_checks.h"
#include "files/descriptors_exhausted.h"
#include "storage/database.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::read_file;
using test_support::write_file;

namespace fs = std::filesystem;

TEST(Settings, MissingFileReadsEmptyAndWritesSortedIndentedPrivateFile) {
  TempDir folder;
  // A missing file is not a failure: it reads as an empty map, and the first update creates it.
  EXPECT_TRUE(load_settings(folder.path()).empty());
  ASSERT_TRUE(update_setting(folder.path(), "printer", "HP \"Офис\"\\2"));
  ASSERT_TRUE(update_setting(folder.path(), "device_id", "abc"));
  ASSERT_TRUE(update_setting(folder.path(), "empty", ""));
  // The keys come out sorted (device_id, empty, printer) whatever order they were set in, with
  // two-space indentation and no trailing newline. The quote and backslash in the value are
  // escaped, while the Cyrillic text is written as is.
  EXPECT_EQ(read_file(folder.path() / "settings.json"),
            "{\n  \"device_id\": \"abc\",\n  \"empty\": \"\",\n"
            "  \"printer\": \"HP \\\"Офис\\\"\\\\2\"\n}");
  struct stat info {};
  ASSERT_EQ(::stat((folder.path() / "settings.json").c_str(), &info), 0);
  // Only the permission bits are compared, so the file type bits in st_mode do not matter.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(folder.path() / "settings.json.tmp"));
  SettingsMap settings = load_settings(folder.path());
  EXPECT_EQ(settings.at("printer"), "HP \"Офис\"\\2");
  EXPECT_EQ(settings.at("empty"), "");
  // An empty map is written as "{}" with nothing inside the braces.
  EXPECT_EQ(settings_text({}), "{}");
}

// A write killed before its rename leaves its temporary file; the next opening of storage
// removes it and keeps the settings that were in place.
TEST(Settings, TheTemporaryFileOfAKilledWriteGoesAtTheNextOpening) {
  TempDir folder;
  ASSERT_TRUE(update_setting(folder.path(), "printer", "P"));
  // The temporary file holds a write cut off in the middle of a value, so it differs from the
  // settings in place.
  write_file(folder.path() / "settings.json.tmp", "{\n  \"printer\": \"Q");

  // No settings call runs between this line and the checks below, so opening storage is what must
  // remove the temporary file.
  ASSERT_TRUE(open_and_migrate(database_file_in(folder.path())).has_value());

  EXPECT_FALSE(fs::exists(folder.path() / "settings.json.tmp"));
  EXPECT_EQ(load_settings(folder.path()).at("printer"), "P");
}

TEST(Settings, FilesThatAreNotSettingsReadEmptyAndAreKeptAsideOnTheNextChange) {
  // Each content breaks the expected form in one way. The forms are a non-text value, trailing
  // text, a second object, a byte-order mark, a top-level array, invalid UTF-8, an empty file, or
  // a size past 1 MiB.
  const std::pair<const char*, std::string> cases[] = {
      {"a number value", R"({"printer": "P", "n": 1})"},
      {"a null value", R"({"printer": null})"},
      {"text after the object", R"({"printer": "P"} x)"},
      {"a second object", R"({"printer": "P"}{})"},
      {"a byte-order mark", "\xEF\xBB\xBF{\"printer\": \"P\"}"},
      {"an array", R"(["P"])"},
      {"invalid UTF-8", "{\"printer\": \"\xFF\"}"},
      {"an empty file", ""},
      {"a file longer than 1 MiB",
       "{\"printer\": \"P\", \"note\": \"" + std::string(1024 * 1024, 'a') + "\"}"},
  };
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    TempDir folder;
    write_file(folder.path() / "settings.json", content);
    EXPECT_TRUE(load_settings(folder.path()).empty());
    EXPECT_EQ(read_file(folder.path() / "settings.json"), content);  // reading changes nothing
    ASSERT_TRUE(update_setting(folder.path(), "device_id", "d"));
    // The refused content is not merged: after the change the file holds only the new key.
    EXPECT_EQ(read_file(folder.path() / "settings.json"), "{\n  \"device_id\": \"d\"\n}");
    // The unreadable bytes are kept unchanged under the ".bad" name.
    EXPECT_EQ(read_file(folder.path() / "settings.json.bad"), content);
  }
}

// What the reader takes from a file's text beyond the writer's own form: escapes resolved, any
// JSON white space, the last of a repeated key; and what it refuses as no settings file.
TEST(Settings, TheReaderTakesAnyJsonFormOfAnObjectOfTexts) {
  // Each text maps to the map it yields, or to nullopt where the reader refuses it. The refused
  // cases include nested values, a trailing comma, a lone surrogate escape, a missing colon, an
  // unquoted key and an unclosed object.
  const std::pair<std::string_view, std::optional<SettingsMap>> cases[] = {
      {R"({"printer":"\u0050\"x\\"})", SettingsMap{{"printer", "P\"x\\"}}},
      {" \n{ \"a\" : \"1\" ,\t\"a\":\"2\" }\r\n", SettingsMap{{"a", "2"}}},
      {"{}", SettingsMap{}},
      {R"({"a": {"b": "c"}})", std::nullopt},
      {R"({"a": ["b"]})", std::nullopt},
      {R"({"a": "1",})", std::nullopt},
      {R"({"a": "\ud800"})", std::nullopt},
      {R"({"a" "1"})", std::nullopt},
      {R"({a: "1"})", std::nullopt},
      {"{\"a\": \"1\"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_settings_text(text), expected);
  }
}

// One cap serves the writer and the reader: a change that would make the file longer than the
// reader takes is refused, and changes nothing, not even a damaged file, which stays in place.
TEST(Settings, AChangeTheReaderCouldNotTakeBackIsRefusedAndChangesNothing) {
  const std::string existing = settings_text({{"device_id", "d"}});
  // The value that makes the file exactly as long as the reader takes.
  const std::size_t fitting =
      kMaxSettingsBytes - settings_text({{"device_id", "d"}, {"printer", ""}}).size();
  struct Case {
    const char* what;
    std::string content;  // the file before the change
    std::size_t value_size;
    bool accepted;
  };
  const Case cases[] = {
      {"a file of exactly the cap", existing, fitting, true},
      {"one byte more", existing, fitting + 1, false},
      {"fifty megabytes", existing, 50 << 20, false},
      {"a damaged file stays where it is", "not json", 50 << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    write_file(folder.path() / "settings.json", c.content);
    const std::string value(c.value_size, 'x');
    Result<void> saved = update_setting(folder.path(), "printer", value);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename());
    }
    // Accepted or refused, the folder holds only settings.json: no temporary file and no ".bad"
    // file is left.
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
    if (c.accepted) {
      ASSERT_TRUE(saved.has_value()) << saved.error();
      EXPECT_EQ(fs::file_size(folder.path() / "settings.json"), kMaxSettingsBytes);
      EXPECT_EQ(load_settings(folder.path()),
                (SettingsMap{{"device_id", "d"}, {"printer", value}}));
    } else {
      ASSERT_FALSE(saved.has_value());
      EXPECT_EQ(saved.error().text, kSettingsTooLargeMessage);
      // The "not json" file stays in place here, whereas an accepted change would have moved it
      // aside.
      EXPECT_EQ(read_file(folder.path() / "settings.json"), c.content);
    }
  }
}

TEST(Settings, EachMalformedFileIsKeptAsideUnderANameOfItsOwn) {
  TempDir folder;
  // Three malformed files are written in turn, and each update sets the current one aside without
  // overwriting the earlier ones.
  const std::string contents[] = {"{\"printer\": 1}", "[]", "not json"};
  for (const std::string& content : contents) {
    write_file(folder.path() / "settings.json", content);
    ASSERT_TRUE(update_setting(folder.path(), "printer", "P"));
  }
  EXPECT_EQ(read_file(folder.path() / "settings.json.bad"), contents[0]);
  // The second file set aside gets ".2.bad" and the third ".3.bad", so no earlier copy is lost.
  EXPECT_EQ(read_file(folder.path() / "settings.json.2.bad"), contents[1]);
  EXPECT_EQ(read_file(folder.path() / "settings.json.3.bad"), contents[2]);
  EXPECT_EQ(load_settings(folder.path()), (SettingsMap{{"printer", "P"}}));
}

// A file that is there but cannot be read may hold the user's settings: the change is refused
// with the system's text, and the file keeps its name and content.
TEST(Settings, AFileThatCannotBeReadRefusesTheChangeAndStaysInPlace) {
  const std::string good = "{\n  \"printer\": \"P\"\n}";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> arrange;
    int error;
    bool needs_unprivileged = false;  // root reads any file whatever its mode
  };
  const Case cases[] = {
      {"a folder at that name",
       [](const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
       },
       EISDIR},
      {"no read permission",
       [](const fs::path& file) { fs::permissions(file, fs::perms::owner_write); }, EACCES, true},
      {"no descriptor left", [](const fs::path&) {}, EMFILE},
      // Neither may hold the worker: a FIFO waits for a writer, /dev/zero never ends.
      {"a FIFO at that name",
       [](const fs::path& file) {
         fs::remove(file);
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       },
       EINVAL},
      {"a link to /dev/zero at that name",
       [](const fs::path& file) {
         fs::remove(file);
         fs::create_symlink("/dev/zero", file);
       },
       ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The EACCES case is skipped for root, because the file would still be readable.
    if (c.needs_unprivileged && ::geteuid() == 0) continue;
    TempDir folder;
    const fs::path file = folder.path() / "settings.json";
    write_file(file, good);
    c.arrange(file);
    Result<void> saved = fail("not run");
    {
      // The exhaustion object lives only inside this block. It is therefore destroyed before the
      // folder is listed below, and it is made only for the EMFILE case.
      std::optional<DescriptorsExhausted> exhausted;
      if (c.error == EMFILE) exhausted.emplace();
      EXPECT_TRUE(load_settings(folder.path()).empty());
      saved = update_setting(folder.path(), "device_id", "d");
    }
    ASSERT_FALSE(saved.has_value());
    // The failure must name the errno this case expects: EISDIR, EACCES, EMFILE, EINVAL or ELOOP.
    EXPECT_TRUE(tells_system_cause(saved.error(), "", c.error));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
    // Only a regular file is read back; a folder, a FIFO or a link to /dev/zero is skipped. The
    // read permission is restored first, because the EACCES case left the owner with write only.
    if (fs::is_regular_file(file)) {
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(read_file(file), good);
    }
  }
}

TEST(Settings, ReadableVariationsOfTheFormat) {
  TempDir folder;
  write_file(folder.path() / "settings.json",
             " \n{\"b\":\"1\",\"a\":\"x\",\"b\":\"2\",\"ключ\":\"значение\"}\r\n\t ");
  SettingsMap settings = load_settings(folder.path());
  // The surrounding white space is ignored, the repeated "b" keeps its last value "2", and the
  // Cyrillic key and value are read.
  EXPECT_EQ(settings, (SettingsMap{{"a", "x"}, {"b", "2"}, {"ключ", "значение"}}));
  ASSERT_TRUE(update_setting(folder.path(), "a", "y"));
  // A file the reader accepts is rewritten in place even though its layout differs from the
  // writer's, and it is not set aside.
  EXPECT_FALSE(fs::exists(folder.path() / "settings.json.bad"));
  EXPECT_EQ(load_settings(folder.path()),
            (SettingsMap{{"a", "y"}, {"b", "2"}, {"ключ", "значение"}}));
}

TEST(Settings, SaveIntoAMissingFolderFailsWithTheSystemsText) {
  TempDir folder;
  auto saved = update_setting(folder.path() / "absent", "printer", "P");
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(tells_system_cause(saved.error(), "", ENOENT));
  // The change fails and does not create the missing folder.
  EXPECT_FALSE(fs::exists(folder.path() / "absent"));
}

TEST(SettingOrDefault, IsTheSettingAsItStandsUnlessItIsBlank) {
  const std::string fallback = "https://maker.invalid/default";
  // Each case pairs a setting with the expected result. Absent, empty or all-white-space settings
  // fall back, while anything else is returned untrimmed.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, fallback},
      {"", fallback},
      {" \t\r\n", fallback},
      {"\u00a0\u2003\u3000", fallback},  // Unicode white space is blank too
      {" https://mirror.invalid/x ", " https://mirror.invalid/x "},  // kept as written
      {"\u00a0x", "\u00a0x"},
  };
  for (const auto& [setting, chosen] : cases) {
    EXPECT_EQ(setting_or_default(setting, fallback), chosen) << setting.value_or("(none)");
  }
}

TEST(Settings, ConcurrentChangesKeepEveryKey) {
  TempDir folder;
  std::vector<std::thread> writers;
  // Sixteen threads each write their own key ten times. If any update dropped another thread's
  // key, fewer than 16 keys would remain, and each surviving key must hold the last round's value
  // "9".
  for (int i = 0; i < 16; ++i) {
    writers.emplace_back([&, i] {
      for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(
            update_setting(folder.path(), "key" + std::to_string(i), std::to_string(round)));
      }
    });
  }
  for (auto& writer : writers) writer.join();
  SettingsMap settings = load_settings(folder.path());
  ASSERT_EQ(settings.size(), 16u);
  for (const auto& [key, value] : settings) EXPECT_EQ(value, "9") << key;
}

}  // namespace
}  // namespace vellumark
