/*
 * Tests for the `open_in_explorer` and `open_external_url` commands, sent through a
 * `CommandRunner` to a test app whose opener is a `FakeOpener` that records each request. The
 * fixture makes the data folder and a clients folder and saves the clients folder in the settings,
 * so both folders count as allowed roots. Accepted paths should reach the opener as canonical
 * paths, tagged as a folder or an item. Refused paths, failed desktops and bad arguments should
 * each give an exact error text, and refused requests must leave the opener's call list empty.
 */
#include "commands/opening_commands.h"

#include <gtest/gtest.h>

#include "base/failure_checks.h"
#include "commands/command_runner.h"
#include "desktop/fake_opener.h"
#include "storage/settings.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Call = FakeOpener::Call;
using test_support::CommandRunner;
using test_support::TestApp;
using test_support::write_file;

// A data folder, a clients folder chosen in the settings, a folder outside both, and a fake
// desktop, with commands sent through the real dispatcher.
class OpeningCommands : public ::testing::Test {
 protected:
  OpeningCommands() {
    fs::create_directories(t_.data());
    fs::create_directory(clients());
    fs::create_directory(outside());
    // The clients folder becomes the second allowed root only through this saved setting; removing
    // `settings.json` later leaves the data folder as the only root.
    EXPECT_TRUE(save_settings(t_.data(), {{"clients_folder", clients().string()}}));
    t_.app.opener = &opener_;
  }

  fs::path clients() const { return t_.temp.path() / "clients"; }
  fs::path outside() const { return t_.temp.path() / "outside"; }
  Result<Json> reveal(const std::string& path) {
    return runner_.call("open_in_explorer", {{"path", path}});
  }
  Result<Json> open_url(const std::string& url) {
    return runner_.call("open_external_url", {{"url", url}});
  }

  TestApp t_;
  FakeOpener opener_;
  // Declared after `t_`, so `t_.app` already exists when the runner is built from it.
  CommandRunner runner_{t_.app};
};

TEST_F(OpeningCommands, ShowsFoldersAndFilesUnderEitherRootByTheirCanonicalPath) {
  const fs::path client = clients() / "Иванов И.П";
  fs::create_directory(client);
  write_file(client / "паспорт.pdf", "x");
  fs::create_directories(t_.data() / "outputs" / "c-1");

  // Four spellings: a plain folder, a file padded with spaces that must be trimmed, a path with a
  // "." segment that resolves to the same folder, and a folder under the data root.
  for (const std::string& path :
       {client.string(), "  " + (client / "паспорт.pdf").string() + " ",
        (clients() / "." / "Иванов И.П").string(), (t_.data() / "outputs" / "c-1").string()}) {
    Result<Json> reply = reveal(path);
    ASSERT_TRUE(reply) << path << ": " << reply.error();
    EXPECT_TRUE(reply->is_null());
  }
  // The "." spelling reports the same canonical folder as the first path, and the file is revealed
  // as an item rather than a folder.
  EXPECT_EQ(opener_.calls(),
            (std::vector<Call>{{"reveal folder", fs::canonical(client).string()},
                               {"reveal item", fs::canonical(client / "паспорт.pdf").string()},
                               {"reveal folder", fs::canonical(client).string()},
                               {"reveal folder", fs::canonical(t_.data() / "outputs/c-1")}}));
}

TEST_F(OpeningCommands, RefusesPathsOutsideTheRootsOrMalformedAndShowsNothing) {
  // The link's own path lies under the clients folder, but it resolves outside both roots, so it
  // must still be refused; this shows the check runs on the resolved path.
  fs::create_directory_symlink(outside(), clients() / "to-outside");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      // Outside both roots: the application-data folder's answer is the one reported.
      {outside().string(), "путь вне разрешённой папки"},
      {(clients() / "to-outside").string(), "путь вне разрешённой папки"},
      {"clients", "путь должен быть абсолютным"},
      {(clients() / ".." / "outside").string(), "путь: «..» запрещён"},
      {clients().string() + "/a\tb", "путь: управляющие символы"},
      {"//server/share", "путь: UNC-сетевой путь запрещён"},
      {" ", "путь пуст"},
  };
  for (const Case& c : cases) {
    Result<Json> reply = reveal(c.path);
    ASSERT_FALSE(reply) << c.path;
    EXPECT_EQ(reply.error().text, c.message) << c.path;
  }
  // Only the prefix is compared, because the text after it comes from the failed path lookup.
  EXPECT_TRUE(reveal((clients() / "gone").string()).error().text.starts_with("путь недоступен: "));
  // Every refusal happens before the desktop is asked to do anything.
  EXPECT_TRUE(opener_.calls().empty());
}

TEST_F(OpeningCommands, ShowsTheDataFolderWhenNoClientsFolderIsChosen) {
  fs::remove(t_.data() / "settings.json");
  fs::create_directory(t_.data() / "backups");
  // With no saved clients folder, the data folder alone is allowed.
  ASSERT_TRUE(reveal((t_.data() / "backups").string()));
  EXPECT_EQ(opener_.calls(),
            (std::vector<Call>{{"reveal folder", fs::canonical(t_.data() / "backups")}}));
  // The clients folder now lies outside every allowed root.
  EXPECT_EQ(reveal(clients().string()).error().text, "путь вне разрешённой папки");
}

TEST_F(OpeningCommands, ADesktopThatShowedNothingIsAFailure) {
  // The fake desktop reports failure instead of success, and both commands must pass its text on
  // unchanged.
  opener_.answer = fail(std::string(kNoDesktopMessage));
  EXPECT_EQ(reveal(clients().string()).error().text, kNoDesktopMessage);
  EXPECT_EQ(open_url("https://bank.ru").error().text, kNoDesktopMessage);

  // A program without a desktop still refuses first, and then opens nothing.
  t_.app.opener = nullptr;
  // The runner is built after the opener is cleared, so it dispatches to an app with no desktop at
  // all.
  CommandRunner bare(t_.app);
  // An `http` link is refused by the scheme rule, which proves the link check runs before the
  // missing desktop is noticed.
  EXPECT_EQ(bare.call("open_external_url", {{"url", "http://bank.ru"}}).error().text,
            "ссылка отклонена (разрешены https, mailto, sms, tel): http://bank.ru");
  EXPECT_EQ(bare.call("open_external_url", {{"url", "https://bank.ru"}}).error().text,
            kNoDesktopMessage);
  EXPECT_EQ(bare.call("open_in_explorer", {{"path", clients().string()}}).error().text,
            kNoDesktopMessage);
}

TEST_F(OpeningCommands, OpensAllowedLinksAsTrimmedAndRefusesTheRest) {
  // Spaces around the link are trimmed, and the non-ASCII path is passed to the opener unchanged.
  Result<Json> opened = open_url(" https://bank.ru/ипотека ");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(opened->is_null());
  EXPECT_EQ(open_url("javascript:alert(1)").error().text,
            "ссылка отклонена (разрешены https, mailto, sms, tel): javascript:alert(1)");
  EXPECT_EQ(opener_.calls(), (std::vector<Call>{{"url", "https://bank.ru/ипотека"}}));

  // Type and missing-key errors come from argument parsing, before the command body runs, and name
  // both the key and the command.
  EXPECT_EQ(runner_.call("open_external_url", {{"url", 5}}).error().text,
            "invalid args `url` for command `open_external_url`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_EQ(runner_.call("open_in_explorer").error().text,
            "invalid args `path` for command `open_in_explorer`: command open_in_explorer "
            "missing required key path");
}

}  // namespace
}  // namespace vellumark
