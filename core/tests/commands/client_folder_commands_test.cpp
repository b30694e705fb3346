#include "commands/client_folder_commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/failure_checks.h"
#include "base/process.h"
#include "base/temp_dir.h"
#include "base/unwritable_folder.h"
#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"
#include "storage/settings.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRunner;
using test_support::TestApp;
using test_support::write_file;

// A data folder whose settings name `<temp>/clients` as the clients folder.
class ClientFolderCommands : public ::testing::Test {
 protected:
  ClientFolderCommands() {
    fs::create_directories(t_.data());
    fs::create_directory(clients());
    choose(clients().string());
    EXPECT_TRUE(runner_.call("create_client", {{"input", {{"id", kClient}}}}));
  }

  // The stored client whose folders the tests make.
  static constexpr const char* kClient = "c1";

  fs::path clients() const { return t_.temp.path() / "clients"; }
  fs::path outside() const { return t_.temp.path() / "outside"; }

  void choose(const std::string& folder) {
    ASSERT_TRUE(save_settings(t_.data(), {{"clients_folder", folder}}));
  }

  Result<Json> list(const std::string& dir) {
    return runner_.call("list_client_folder", {{"dir", dir}});
  }
  Result<Json> create(const std::string& base, const std::string& client = kClient) {
    return runner_.call("create_client_folder", {{"baseName", base}, {"clientId", client}});
  }
  // The folders recorded for `client`, oldest first.
  std::vector<std::string> recorded_folders(const std::string& client = kClient) {
    Result<Json> events = runner_.call("list_audit_events", {{"clientId", client}});
    EXPECT_TRUE(events) << events.error();
    std::vector<std::string> paths;
    for (const Json& event : events.value_or(Json::array())) {
      if (event["action"] != "client_folder_created") continue;
      paths.push_back(Json::parse(event["details"].get<std::string>())["path"]);
    }
    return paths;
  }

  TestApp t_;
  CommandRunner runner_{t_.app};
};

TEST_F(ClientFolderCommands, ListsSupportedFilesAsImportTokensInNameOrder) {
  const fs::path folder = clients() / "Иванов И.П";
  fs::create_directory(folder);
  for (const char* name : {"b.PDF", "a.jpg", "notes.txt", "noext"}) write_file(folder / name, "x");
  fs::create_directory(folder / "sub.pdf");

  // Surrounding white space is trimmed before the path is judged.
  Result<Json> reply = list("  " + folder.string() + " ");
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_EQ(reply->size(), 2u);
  EXPECT_EQ((*reply)[0]["name"], "a.jpg");
  EXPECT_EQ((*reply)[1]["name"], "b.PDF");
  for (const Json& file : *reply) {
    // Only the name and the token reach the page, never the path.
    EXPECT_EQ(file.size(), 2u);
    const std::string token = file["token"];
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(consume_token(token, TokenKind::backup, t_.clock).error().text, "токен другого типа");
    Result<fs::path> path = consume_token(token, TokenKind::import_file, t_.clock);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, fs::canonical(folder) / file["name"].get<std::string>());
  }
}

TEST_F(ClientFolderCommands, RefusesFoldersThePageMayNotReach) {
  fs::create_directory(outside());
  write_file(outside() / "secret.pdf", "x");
  fs::create_directory(t_.temp.path() / "clients-other");
  fs::create_directory(clients() / "real");
  fs::create_directory_symlink(outside(), clients() / "to-outside");

  struct Case {
    std::string dir;
    std::string message;
  };
  const Case cases[] = {
      {outside().string(), "путь вне разрешённой папки"},
      {(t_.temp.path() / "clients-other").string(), "путь вне разрешённой папки"},
      {(clients() / "to-outside").string(), "путь вне разрешённой папки"},
      {(clients() / ".." / "outside").string(), "путь: «..» запрещён"},
      {"//server/clients/x", "путь: UNC-сетевой путь запрещён"},
      {"\\\\?\\UNC\\server\\x", "путь: неподдерживаемый формат Windows"},
      {"clients/real", "путь должен быть абсолютным"},
      {"   ", "путь пуст"},
  };
  for (const Case& c : cases) {
    Result<Json> reply = list(c.dir);
    ASSERT_FALSE(reply) << c.dir;
    EXPECT_EQ(reply.error().text, c.message) << c.dir;
  }
  Result<Json> missing = list((clients() / "gone").string());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().text.starts_with("путь недоступен: ")) << missing.error();
}

// The card lists the folder it was given when the client was made; the broker has renamed it
// since in the file manager. The card says so in Russian; the system's words go to the log.
TEST_F(ClientFolderCommands, AClientFolderRenamedBehindTheProgramsBackIsToldInRussian) {
  const fs::path folder = clients() / "Петрова А.С.";
  fs::create_directory(folder);
  write_file(folder / "паспорт.pdf", "x");
  ASSERT_TRUE(list(folder.string()));
  fs::rename(folder, clients() / "Петрова Анна");

  ::testing::internal::CaptureStderr();
  Result<Json> reply = list(folder.string());
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(reply);
  EXPECT_TRUE(tells_system_cause(reply.error(), "путь недоступен: ", ENOENT));
  EXPECT_EQ(english_words(reply.error().text), std::vector<std::string>{});
  // The log names the folder no further than the clients folder.
  EXPECT_EQ(log, "vellumark: list_client_folder refused: resolve " + clients().string() +
                     "/…: No such file or directory (os error 2) — the page reads: путь "
                     "недоступен: такого файла или папки нет — возможно, их переименовали, "
                     "переместили или удалили\n");
}

// A clients folder the broker cannot write: one on a read-only disk, and one of another user. The
// command runs in a process of its own where the folder is really closed (the tests run as root
// here, for whom modes close nothing), and the test fails when that cannot be arranged.
TEST(ClientFolderCommandsUnwritable, ANewClientsFolderThatCannotBeMadeIsToldInRussian) {
  for (const auto& c : test_support::kClosedFolderModes) {
    SCOPED_TRACE(c.mode);
    TempDir place;
    test_support::open_to_other_users(place.path());
    const fs::path data = place.path() / "data";
    const fs::path clients = place.path() / "Клиенты";
    fs::create_directories(data);
    fs::create_directories(clients);
    ASSERT_TRUE(save_settings(data, {{"clients_folder", clients.string()}}));
    std::vector<std::string> args = {c.mode, clients.string(), data.string(),
                                     "create_client_folder",
                                     R"({"baseName":"Иванов И.И.","clientId":"c1"})"};
    if (std::string_view(c.mode) == "unwritable-folder" && ::geteuid() == 0) {
      // The other user keeps the program's data folder; only the clients folder is closed.
      for (const fs::path& own : {data, data / "settings.json"}) {
        ASSERT_EQ(::chown(own.c_str(), test_support::kOtherUser, test_support::kOtherUser), 0);
      }
    }
    test_support::close_for_probe(c.mode, clients, args);
    auto run = run_process({VELLUMARK_COMMAND_PROBE, args});
    fs::permissions(clients, fs::perms::owner_all);
    ASSERT_TRUE(run.has_value()) << run.error();
    ASSERT_EQ(run->exit_code, 1) << run->out << run->err;
    EXPECT_EQ(run->out, os_cause_text(c.error));
    EXPECT_EQ(english_words(run->out), std::vector<std::string>{});
    EXPECT_EQ(run->err,
              fmt::format("vellumark: create_client_folder refused: create folder {}/…: "
                          "{} — the page reads: {}\n",
                          clients.string(), os_error_text(c.error), os_cause_text(c.error)));
    EXPECT_TRUE(fs::is_empty(clients));
  }
}

TEST_F(ClientFolderCommands, BothCommandsNeedAUsableClientsFolder) {
  struct Case {
    std::optional<std::string> stored;  // nullopt: no settings file at all
    std::string message;
  };
  const Case cases[] = {
      {std::nullopt, "папка клиентов не выбрана в Настройках"},
      {" \t", "папка клиентов не выбрана в Настройках"},
      {(t_.temp.path() / "gone").string(), "папка клиентов недоступна"},
      {"\\\\server\\clients", "путь: UNC-сетевой путь запрещён"},
  };
  const std::string dir = (clients() / "x").string();
  fs::create_directory(dir);
  for (const Case& c : cases) {
    if (c.stored) {
      choose(*c.stored);
    } else {
      fs::remove(t_.data() / "settings.json");
    }
    const std::string label = c.stored.value_or("<no settings>");
    Result<Json> listed = list(dir);
    ASSERT_FALSE(listed) << label;
    EXPECT_EQ(listed.error().text, c.message) << label;
    Result<Json> created = create("Иванов");
    ASSERT_FALSE(created) << label;
    EXPECT_EQ(created.error().text, c.message) << label;
  }
  EXPECT_FALSE(fs::exists(t_.temp.path() / "gone"));
}

TEST_F(ClientFolderCommands, CreatesNumberedFoldersInsideTheResolvedClientsFolder) {
  // The clients folder chosen through a link: new folders land in the folder it resolves to.
  fs::create_directory_symlink(clients(), t_.temp.path() / "clients-link");
  choose((t_.temp.path() / "clients-link").string());
  const fs::path root = fs::canonical(clients());

  Result<Json> first = create("Иванов И.П.");
  Result<Json> second = create("Иванов И.П.");
  Result<Json> unsafe = create("<>:\"/\\|?*");
  Result<Json> escape = create("../../outside");
  for (const Result<Json>* r : {&first, &second, &unsafe, &escape}) ASSERT_TRUE(*r) << r->error();
  EXPECT_EQ(*first, (root / "Иванов И.П").string());
  EXPECT_EQ(*second, (root / "Иванов И.П (2)").string());
  EXPECT_EQ(*unsafe, (root / "_________").string());
  EXPECT_EQ(*escape, (root / "___.._outside").string());  // no hidden folder either
  for (const Result<Json>* r : {&first, &second, &unsafe, &escape}) {
    EXPECT_TRUE(fs::is_directory(r->value().get<std::string>()));
  }
  EXPECT_FALSE(fs::exists(outside()));

  Result<Json> empty = create(" . ");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text, "пустое имя папки клиента");
  // Each folder made is recorded for its client, for the card to find should the page never hear
  // of it (the program stopped right after the client was created).
  EXPECT_EQ(recorded_folders(), (std::vector<std::string>{*first, *second, *unsafe, *escape}));
}

// A folder is made only for a client the base stores, and for one it can record the folder for:
// an unknown client, or a base the program refuses, gets none, and the clients folder stays as it
// was.
TEST_F(ClientFolderCommands, AFolderThatCannotBeRecordedForItsClientIsNotMade) {
  Result<Json> unknown = create("Иванов И.П.", "nobody");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text,
            "клиента, к которому относится запись, нет в базе данных — обновите страницу и "
            "повторите");
  EXPECT_TRUE(fs::is_empty(clients()));
  EXPECT_EQ(recorded_folders("nobody"), std::vector<std::string>{});

  {
    auto db = Connection::open(t_.database());
    ASSERT_TRUE(db->exec("PRAGMA user_version = -1"));
  }
  Result<Json> refused = create("Иванов И.П.");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text.starts_with("в базе записан номер схемы -1")) << refused.error();
  EXPECT_TRUE(fs::is_empty(clients()));
}

}  // namespace
}  // namespace vellumark
