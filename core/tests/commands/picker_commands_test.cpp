/*
 * Tests for the file and folder picker commands, which run against a `FakePickers` that records
 * each dialog request and returns a preset answer. File pickers answer with tokens, and
 * `consume_token` redeems each token once, and only for its own `TokenKind`. The folder picker
 * writes `clients_folder` into `settings.json` only when the chosen path is an existing local
 * folder, and it must not lose keys written at the same time by `set_setting`. The last test
 * builds its own `Dispatcher` with four task threads and holds six dialogs open to show that
 * waiting on a dialog does not block the thread pool.
 */
#include "commands/picker_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "app/app_context.h"
#include "app/fake_pickers.h"
#include "app/folder_grants.h"
#include "base/failure_checks.h"
#include "base/fake_clock.h"
#include "commands/command_runner.h"
#include "commands/command_table.h"
#include "dispatch/command_request.h"
#include "dispatch/dispatcher.h"
#include "dispatch/file_tokens.h"
#include "storage/settings.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::CommandRunner;
using test_support::read_file;
using test_support::TestApp;
using test_support::write_file;

class PickerCommands : public ::testing::Test {
 protected:
  PickerCommands() {
    // The fixed time appears in the suggested backup file name, for example
    // "vellumark-1712345678.db".
    t_.clock.set_unix_seconds(1'712'345'678);
    t_.app.pickers = &pickers_;
    t_.app.folder_grants = &grants_;
  }

  // Sends the command with no arguments, since every picker command here takes none.
  Result<Json> run(const std::string& name) { return runner_.call(name); }

  TestApp t_;
  FolderGrants grants_;
  // An alias for the app's clock, so tests can move the time and redeem tokens against the same
  // clock the commands used.
  FakeClock& clock_ = t_.clock;
  CommandRunner runner_{t_.app};
  // Declared after the runner: dialogs a test leaves open end before the dispatcher does.
  FakePickers pickers_;
};

// Each index in `calls` matches the order in which the commands ran.
TEST_F(PickerCommands, EachPickerShowsItsDialogWithItsTypeList) {
  run("pick_import_file");
  run("pick_backup_target");
  run("pick_restore_file");
  ASSERT_EQ(pickers_.calls.size(), 3u);
  EXPECT_EQ(pickers_.calls[0].kind, "open");
  EXPECT_EQ(pickers_.calls[0].filter.name, "Документы");
  EXPECT_EQ(pickers_.calls[0].filter.extensions,
            (std::vector<std::string>{"pdf", "jpg", "jpeg", "png", "tif", "tiff"}));
  EXPECT_EQ(pickers_.calls[1].kind, "save");
  EXPECT_EQ(pickers_.calls[1].filter.name, "База данных Веллумарк");
  EXPECT_EQ(pickers_.calls[1].filter.extensions, std::vector<std::string>{"db"});
  EXPECT_EQ(pickers_.calls[1].suggested_name, "vellumark-1712345678.db");
  EXPECT_EQ(pickers_.calls[2].kind, "open");
  EXPECT_EQ(pickers_.calls[2].filter.name, "База данных Веллумарк");
}

TEST_F(PickerCommands, ACancelledDialogIssuesNothingAndSaysNoFileWasChosen) {
  for (const char* name : {"pick_import_file", "pick_backup_target", "pick_restore_file"}) {
    // With no preset answer, the fake dialog acts as if the user cancelled.
    auto reply = run(name);
    ASSERT_FALSE(reply.has_value()) << name;
    EXPECT_EQ(reply.error().text, "файл не выбран") << name;
  }
  // An empty answer is no local path either.
  pickers_.answer = PickedPath(std::filesystem::path());
  EXPECT_EQ(run("pick_import_file").error().text, "файл не выбран");
}

TEST_F(PickerCommands, ADialogThatCannotOpenPassesItsTextOn) {
  pickers_.answer = fail("окно выбора не открылось");
  EXPECT_EQ(run("pick_restore_file").error().text, "окно выбора не открылось");
}

TEST_F(PickerCommands, ImportAnswersWithTheFilesNameAndAnImportToken) {
  pickers_.answer = PickedPath("/home/u/Сканы/паспорт.PDF");
  auto first = run("pick_import_file");
  // The same file is picked a second time to check that each pick issues a fresh token.
  auto second = run("pick_import_file");
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ((*first)["name"], "паспорт.PDF");
  const std::string token = (*first)["token"];
  EXPECT_EQ(dump_compact(*first), R"({"name":"паспорт.PDF","token":")" + token + R"("})");
  // The same file picked twice: two tokens, each usable once, for imports only.
  const std::string other = (*second)["token"];
  EXPECT_NE(token, other);
  // The wrong-kind attempt is refused without using up the token, because the next line still
  // redeems it.
  EXPECT_EQ(consume_token(token, TokenKind::backup, clock_).error().text, "токен другого типа");
  EXPECT_EQ(*consume_token(token, TokenKind::import_file, clock_), "/home/u/Сканы/паспорт.PDF");
  EXPECT_EQ(*consume_token(other, TokenKind::import_file, clock_), "/home/u/Сканы/паспорт.PDF");
}

TEST_F(PickerCommands, AFileNameThatIsNotUtf8IsShownAsDocument) {
  // The trailing byte makes the file name invalid UTF-8.
  pickers_.answer = PickedPath("/home/u/scan\xff.pdf");
  auto reply = run("pick_import_file");
  ASSERT_TRUE(reply.has_value()) << reply.error();
  // A fixed display name stands in for the unreadable one, while the token still keeps the raw
  // path bytes.
  EXPECT_EQ((*reply)["name"], "документ");
  EXPECT_EQ(*consume_token((*reply)["token"].get<std::string>(), TokenKind::import_file, clock_),
            "/home/u/scan\xff.pdf");
}

TEST_F(PickerCommands, BackupAndRestoreAnswerWithATokenOfTheirKind) {
  pickers_.answer = PickedPath("/home/u/копия.db");
  auto backup = run("pick_backup_target");
  auto restore = run("pick_restore_file");
  // Unlike import, backup and restore answer with a bare token string rather than an object with a
  // name.
  ASSERT_TRUE(backup.has_value() && backup->is_string());
  ASSERT_TRUE(restore.has_value() && restore->is_string());
  EXPECT_EQ(consume_token(backup->get<std::string>(), TokenKind::restore, clock_).error().text,
            "токен другого типа");
  EXPECT_EQ(*consume_token(backup->get<std::string>(), TokenKind::backup, clock_),
            "/home/u/копия.db");
  EXPECT_EQ(*consume_token(restore->get<std::string>(), TokenKind::restore, clock_),
            "/home/u/копия.db");
}

TEST_F(PickerCommands, TheSuggestedBackupNameNeverGoesBelowZero) {
  // A negative clock value is clamped to 0 in the suggested backup name.
  clock_.set_unix_seconds(-5);
  run("pick_backup_target");
  EXPECT_EQ(pickers_.calls.back().suggested_name, "vellumark-0.db");
}

TEST_F(PickerCommands, ClientsFolderIsStoredOnlyWhenAnExistingLocalFolderIsChosen) {
  fs::create_directories(t_.data());  // made by the page's first storage command
  // Saves an unrelated key first, so the test can check later that choosing a folder merges into
  // the settings instead of replacing them.
  ASSERT_TRUE(runner_.call("set_setting", {{"key", "printer"}, {"value", "HP"}}));
  fs::path chosen = t_.temp.path() / "Клиенты";
  fs::create_directories(chosen);
  write_file(t_.temp.path() / "file.txt", "x");
  const std::string before = read_file(t_.data() / "settings.json");
  // An empty answer gets the "no folder chosen" text, while relative, missing, non-folder and
  // network paths share the "existing local folder" text, and a dialog failure passes its own text
  // on.
  const std::pair<Result<PickedPath>, const char*> refusals[] = {
      {PickedPath(), "папка не выбрана"},
      {PickedPath(fs::path("relative/folder")), "нужна существующая локальная папка"},
      {PickedPath(t_.temp.path() / "missing"), "нужна существующая локальная папка"},
      {PickedPath(t_.temp.path() / "file.txt"), "нужна существующая локальная папка"},
      {PickedPath(fs::path("//server/share")), "нужна существующая локальная папка"},
      {fail("диалог не открылся"), "диалог не открылся"},
  };
  for (const auto& [answer, message] : refusals) {
    pickers_.answer = answer;
    EXPECT_EQ(run("pick_clients_folder").error().text, message);
    // The settings file is compared byte for byte, so a refused choice must not rewrite it at all.
    EXPECT_EQ(read_file(t_.data() / "settings.json"), before);
  }
  pickers_.answer = PickedPath(chosen);
  EXPECT_EQ(run("pick_clients_folder"), Json(chosen.string()));
  EXPECT_EQ(runner_.call("get_setting", {{"key", "clients_folder"}}), Json(chosen.string()));
  // The unrelated key survives the folder being saved.
  EXPECT_EQ(runner_.call("get_setting", {{"key", "printer"}}), Json("HP"));
}

TEST_F(PickerCommands, ConcurrentFolderChoiceAndSetSettingKeepBothKeys) {
  fs::create_directories(t_.data());  // made by the page's first storage command
  pickers_.answer = PickedPath(t_.temp.path());
  // Thirty rounds of a folder choice and a setting write that run concurrently; if one write
  // overwrote the other, some `k` key or `clients_folder` would be missing below.
  for (int round = 0; round < 30; ++round) {
    std::string key = "k" + std::to_string(round);
    auto pick = runner_.start("pick_clients_folder");
    auto set = runner_.start("set_setting", {{"key", key}, {"value", "v"}});
    ASSERT_TRUE(pick.get().has_value());
    ASSERT_TRUE(set.get().has_value());
  }
  for (int round = 0; round < 30; ++round) {
    EXPECT_EQ(runner_.call("get_setting", {{"key", "k" + std::to_string(round)}}), Json("v"))
        << round;
  }
  EXPECT_EQ(runner_.call("get_setting", {{"key", "clients_folder"}}),
            Json(t_.temp.path().string()));
}

TEST_F(PickerCommands, FolderDialogsOpenInTheClientsFolderElseInTheHomeFolder) {
  // An empty answer cancels every dialog here, so only the start folder each dialog was given is
  // checked.
  pickers_.answer = PickedPath();
  // No settings exist yet, so this dialog gets an empty start folder.
  run("pick_clients_folder");
  fs::create_directories(t_.data());
  const fs::path clients = t_.temp.path() / "Клиенты";
  fs::create_directories(clients);
  ASSERT_TRUE(save_settings(t_.data(), {{"clients_folder", clients.string()}}));
  run("pick_clients_folder");
  run("pick_export_folder");
  fs::remove(clients);  // a folder chosen once and gone since
  // The saved folder no longer exists, so the dialog falls back to an empty start folder.
  run("pick_clients_folder");
  ASSERT_EQ(pickers_.calls.size(), 4u);
  // An empty start: the dialog's own home folder.
  EXPECT_EQ(pickers_.calls[0].start, fs::path());
  // The start folder is compared in canonical form, because the temporary folder's path may not
  // already be canonical.
  EXPECT_EQ(pickers_.calls[1].start, fs::canonical(t_.temp.path()) / "Клиенты");
  EXPECT_EQ(pickers_.calls[2].start, fs::canonical(t_.temp.path()) / "Клиенты");
  EXPECT_EQ(pickers_.calls[3].start, fs::path());
}

// Dialogs wait on the user, not on a thread: with more dialogs open than the pool has threads,
// other task commands still run, and each dialog's answer finishes its own command.
TEST(PickersWhileDialogsAreOpen, OtherTaskCommandsStillRun) {
  FakeClock clock{1'712'345'678};
  AppContext app;
  app.clock = &clock;
  // The real command table plus one extra task command that answers at once.
  std::vector<CommandEntry> table = command_table();
  table.emplace_back(
      "quick_task", CommandMode::task,
      CommandBody([](AppContext&, const CommandArgs&) -> Result<Reply> { return Json("done"); }));
  constexpr unsigned kTaskThreads = 4;
  // Four task threads against six dialogs below: if each open dialog held a thread, no thread
  // would be left for `quick_task`.
  Dispatcher dispatcher(
      app, std::move(table), [](std::function<void()> fn) { fn(); }, kTaskThreads);
  FakePickers pickers;
  // Holds every dialog open until `answer_open` is called.
  pickers.hold = true;
  app.pickers = &pickers;

  auto start = [&](const std::string& name) {
    // The promise is held through a `shared_ptr` because the reply callback must be copyable, and
    // a promise cannot be copied.
    auto answer = std::make_shared<std::promise<Result<Reply>>>();
    auto future = answer->get_future();
    dispatcher.handle_request({name, Json::object()},
                              [answer](Result<Reply> r) { answer->set_value(std::move(r)); });
    return future;
  };
  std::vector<std::future<Result<Reply>>> pickers_started;
  for (const char* name : {"pick_import_file", "pick_backup_target", "pick_restore_file",
                           "pick_import_file", "pick_import_file", "pick_clients_folder"}) {
    pickers_started.push_back(start(name));
  }
  // Polls for up to 1000 × 10 ms, which is 10 s, until all six dialogs are open.
  for (int i = 0; i < 1000 && pickers.open_count() < pickers_started.size(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(pickers.open_count(), pickers_started.size()) << "a dialog did not open";

  auto quick = start("quick_task");
  // `quick_task` finishing while all six dialogs are still open shows that the dialogs are not
  // holding the pool's four threads.
  ASSERT_EQ(quick.wait_for(10s), std::future_status::ready) << "the open dialogs hold the pool";
  EXPECT_EQ(quick.get()->text(), R"("done")");
  for (auto& picker : pickers_started) {
    // No picker may reply while its dialog is still open.
    EXPECT_EQ(picker.wait_for(0s), std::future_status::timeout) << "answered before its dialog";
  }

  // One empty answer closes every held dialog, so each command finishes with its own cancellation
  // text, a file text or a folder text depending on the command.
  pickers.answer_open(PickedPath());
  for (auto& picker : pickers_started) {
    ASSERT_EQ(picker.wait_for(10s), std::future_status::ready);
    Result<Reply> reply = picker.get();
    ASSERT_FALSE(reply.has_value());
    EXPECT_TRUE(reply.error().text == "файл не выбран" || reply.error().text == "папка не выбрана")
        << reply.error();
  }
}

}  // namespace
}  // namespace vellumark
