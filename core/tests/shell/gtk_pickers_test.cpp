// The real GTK dialogs behind the picker commands, shown under Xvfb.

#include "shell/gtk_pickers.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "app/app_context.h"
#include "base/failure_checks.h"
#include "base/fake_clock.h"
#include "base/temp_dir.h"
#include "commands/picker_commands.h"
#include "dispatch/file_tokens.h"
#include "json/json.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Turns the main loop for `span` (the dialogs live on it).
void pump(std::chrono::milliseconds span) {
  // Runs every ready event and then sleeps 5 ms, until span has passed. A call can overrun span by
  // one round of events plus the sleep.
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
}

// The file dialogs on the screen now.
std::vector<GtkFileChooserDialog*> shown_dialogs() {
  // The list is newly allocated but does not reference its windows, so only the list is freed.
  // Hidden dialogs, such as ones already answered, are skipped.
  GList* windows = gtk_window_list_toplevels();
  std::vector<GtkFileChooserDialog*> found;
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget)) {
      found.push_back(GTK_FILE_CHOOSER_DIALOG(widget));
    }
  }
  g_list_free(windows);
  return found;
}

GtkFileChooserDialog* shown_dialog() {
  auto dialogs = shown_dialogs();
  // With several shown, the last in the toplevel list is taken; with none, nullptr.
  return dialogs.empty() ? nullptr : dialogs.back();
}

// Starts a picker command on this thread, as the dispatcher's pool does, and turns the main loop,
// where the dialog lives; `act` gets the dialog once it shows and plays the user. The command's
// last step runs here too.
Result<Json> run_with_dialog(const std::function<void(Completion)>& start,
                             const std::function<void(GtkFileChooserDialog*)>& act) {
  // The reply is shared with the completion, so it stays valid however late the command answers.
  // It stays empty until the command's last step runs here.
  auto reply = std::make_shared<std::optional<Result<Json>>>();
  // The Reply is turned into its JSON value, while an error passes through unchanged.
  start(Completion([reply](Completion::Step step) {
    *reply = step().transform([](const Reply& r) { return r.value(); });
  }));
  GtkFileChooserDialog* dialog = nullptr;
  // Waits up to 1000 rounds of 10 ms, about ten seconds, for a dialog. It also stops if the
  // command answered without one, and the expectation below then fails.
  for (int i = 0; i < 1000 && dialog == nullptr && !*reply; ++i) {
    pump(10ms);
    dialog = shown_dialog();
  }
  EXPECT_NE(dialog, nullptr) << "no dialog was shown";
  if (dialog != nullptr) act(dialog);
  for (int i = 0; i < 1000 && !*reply; ++i) pump(10ms);
  EXPECT_TRUE(reply->has_value()) << "the command never answered";
  // An unanswered command yields the no reply failure, so the caller's own checks fail as well.
  return reply->value_or(fail("no reply"));
}

bool filter_passes(GtkFileFilter* filter, const char* name) {
  // Only the display name is filled in, so filters built from name patterns can be checked without
  // files on disk.
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

// The one filter of a dialog.
GtkFileFilter* only_filter(GtkFileChooserDialog* dialog) {
  GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
  // A second filter fails the test. The returned filter stays owned by the dialog after the list
  // is freed.
  EXPECT_EQ(g_slist_length(filters), 1u);
  GtkFileFilter* filter = filters ? GTK_FILE_FILTER(filters->data) : nullptr;
  g_slist_free(filters);
  return filter;
}

class GtkPickersTest : public ::testing::Test {
 protected:
  GtkPickersTest() {
    // app_ is declared last, so it is destroyed before the clock and pickers it points to.
    app_.clock = &clock_;
    app_.pickers = &pickers_;
  }
  const std::optional<Json> payload_ = Json::object();
  // The fixed time makes the backup name vellumark-1712345678.db.
  FakeClock clock_{1'712'345'678};
  GtkPickers pickers_;
  AppContext app_;
};

TEST_F(GtkPickersTest, ImportDialogShowsTheDocumentTypesAndAClosedDialogChoosesNothing) {
  auto reply = run_with_dialog(
      [&](Completion done) {
        pick_import_file_command(app_, CommandArgs("pick_import_file", payload_), done);
      },
      [](GtkFileChooserDialog* dialog) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Открыть");
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)),
                  GTK_FILE_CHOOSER_ACTION_OPEN);
        GtkFileFilter* filter = only_filter(dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_STREQ(gtk_file_filter_get_name(filter), "Документы");
        // Extensions pass in any letter case. A bare word, another extension, or pdf followed by
        // another extension do not.
        for (const char* name :
             {"scan.pdf", "scan.PDF", "photo.JpEg", "a.jpg", "b.png", "c.TIF", "d.tiff"}) {
          EXPECT_TRUE(filter_passes(filter, name)) << name;
        }
        for (const char* name : {"archive.zip", "notes.txt", "pdf", "x.pdf.exe"}) {
          EXPECT_FALSE(filter_passes(filter, name)) << name;
        }
        // As the window manager's close button does.
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
      });
  // Closing the window gives the same error text as a cancel.
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().text, "файл не выбран");
}

TEST_F(GtkPickersTest, AChosenFileComesBackAsAnImportToken) {
  TempDir scratch("pick");
  const fs::path file = scratch.path() / "паспорт.PDF";
  std::ofstream(file) << "%PDF-1.4";
  auto reply = run_with_dialog(
      [&](Completion done) {
        pick_import_file_command(app_, CommandArgs("pick_import_file", payload_), done);
      },
      [&](GtkFileChooserDialog* dialog) {
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), file.c_str());
        pump(300ms);  // the folder loads before the file can be selected
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      });
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ((*reply)["name"], "паспорт.PDF");
  // The reply carries a token, not the path. Consuming it as import_file with the same clock must
  // give back the chosen file.
  auto path = consume_token((*reply)["token"].get<std::string>(), TokenKind::import_file, clock_);
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(*path, file);
}

// The desktop's folders the tests' dialogs open in (set up by main below).
fs::path desktop_folder(const char* name) {
  // main sets XDG_CONFIG_HOME to <desktop>/config, so its parent is the scratch desktop that holds
  // Загрузки and Документы.
  return fs::path(g_get_user_config_dir()).parent_path() / name;
}

// What the dialog shows now, and what it answers when accepted at once.
fs::path current_folder(GtkFileChooserDialog* dialog) {
  gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
  // A null folder becomes an empty path, and the GLib string is freed here.
  fs::path shown = folder ? folder : "";
  g_free(folder);
  return shown;
}

TEST_F(GtkPickersTest, AFolderDialogOpensInsideAFolderThatIsChosenAtOnce) {
  TempDir scratch("folders");
  const fs::path clients = scratch.path() / "Клиенты";
  fs::create_directories(clients / "Иванов И. И");
  // Asked for a folder, or for none (or one that is gone): the home folder.
  for (const fs::path& start : {clients, fs::path(), scratch.path() / "нет"}) {
    // Starts each round, and the later folder test, as a failure, so a dialog that never answers
    // is told apart from a cancel.
    Result<PickedPath> folder = fail("not asked");
    run_with_dialog(
        [&](Completion done) {
          pickers_.choose_folder(start, [&folder, done](Result<PickedPath> answer) {
            folder = std::move(answer);
            // choose_folder delivers only the path; finishing done with an empty reply tells
            // run_with_dialog that the round is over.
            done.finish([] { return Result<Reply>(Json()); });
          });
        },
        [&](GtkFileChooserDialog* dialog) {
          pump(300ms);  // the folder loads
          // Only an existing start folder is kept. An empty path and a missing one both open in
          // HOME, which main sets to <desktop>/home.
          const fs::path expected = start == clients ? clients : fs::path(g_get_home_dir());
          EXPECT_EQ(current_folder(dialog), expected) << start;
          // "Выбрать" with nothing selected chooses the folder shown.
          gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        });
    ASSERT_TRUE(folder.has_value()) << folder.error();
    // Accepting with nothing selected must give the folder on show, not an empty choice.
    ASSERT_TRUE(folder->has_value()) << start;
    EXPECT_EQ(**folder, start == clients ? clients : fs::path(g_get_home_dir())) << start;
  }
}

TEST_F(GtkPickersTest, BackupDialogProposesATimedNameForTheDatabase) {
  auto reply = run_with_dialog(
      [&](Completion done) {
        pick_backup_target_command(app_, CommandArgs("pick_backup_target", payload_), done);
      },
      [](GtkFileChooserDialog* dialog) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Сохранить как");
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)),
                  GTK_FILE_CHOOSER_ACTION_SAVE);
        gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
        EXPECT_STREQ(name, "vellumark-1712345678.db");
        g_free(name);
        GtkFileFilter* filter = only_filter(dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_STREQ(gtk_file_filter_get_name(filter), "База данных Веллумарк");
        EXPECT_TRUE(filter_passes(filter, "copy.DB"));
        EXPECT_FALSE(filter_passes(filter, "copy.db-wal"));
        // In the desktop's documents folder, never the program's working folder.
        pump(300ms);
        // This is the Документы folder named in user-dirs.dirs, checked once the folder has
        // loaded.
        EXPECT_EQ(current_folder(dialog), desktop_folder("Документы"));
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      });
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().text, "файл не выбран");
}

TEST_F(GtkPickersTest, RestoreAndFolderDialogsCloseWithoutAChoice) {
  auto restore = run_with_dialog(
      [&](Completion done) {
        pick_restore_file_command(app_, CommandArgs("pick_restore_file", payload_), done);
      },
      [](GtkFileChooserDialog* dialog) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Открыть");
        GtkFileFilter* filter = only_filter(dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_STREQ(gtk_file_filter_get_name(filter), "База данных Веллумарк");
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
      });
  ASSERT_FALSE(restore.has_value());
  EXPECT_EQ(restore.error().text, "файл не выбран");

  Result<PickedPath> folder = fail("not asked");
  run_with_dialog(
      [&](Completion done) {
        pickers_.choose_folder({}, [&folder, done](Result<PickedPath> answer) {
          folder = std::move(answer);
          done.finish([] { return Result<Reply>(Json()); });
        });
      },
      [](GtkFileChooserDialog* dialog) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Выбор папки");
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)),
                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      });
  // Unlike the import and restore commands, choose_folder reports a cancel as success with no
  // path.
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_FALSE(folder->has_value());
}

// Several dialogs may be open at once; none holds a thread, and each answers from its own
// response.
TEST(GtkPickersTogether, FourOpenDialogsEachAnswerFromTheirResponse) {
  GtkPickers pickers;
  std::vector<Result<PickedPath>> answers;
  // open_file returns at once for each of the four dialogs, so no answer can exist before the loop
  // turns.
  for (int i = 0; i < 4; ++i) {
    pickers.open_file({"Документы", {"pdf"}},
                      [&answers](Result<PickedPath> answer) { answers.push_back(answer); });
  }
  EXPECT_TRUE(answers.empty()) << "a dialog answered before it was shown";
  std::vector<GtkFileChooserDialog*> dialogs;
  for (int i = 0; i < 1000 && dialogs.size() < 4; ++i) {
    pump(10ms);
    dialogs = shown_dialogs();
  }
  ASSERT_EQ(dialogs.size(), 4u);
  // Each response must add exactly one answer, a cancel, before the next dialog is closed.
  for (std::size_t closed = 0; closed < dialogs.size(); ++closed) {
    gtk_dialog_response(GTK_DIALOG(dialogs[closed]), GTK_RESPONSE_CANCEL);
    pump(20ms);
    ASSERT_EQ(answers.size(), closed + 1);
    ASSERT_TRUE(answers.back().has_value()) << answers.back().error();
    EXPECT_FALSE(answers.back()->has_value());
  }
}

// The window closed while a dialog was open: its loop no longer runs, so the command must not
// wait for the dialog forever (the program would never end).
TEST(GtkPickersAfterTheLoop, AnOpenDialogAndLaterCallsAnswerWithoutAChoice) {
  GtkPickers pickers;
  std::vector<Result<PickedPath>> answers;
  auto record = [&answers](Result<PickedPath> answer) { answers.push_back(answer); };
  pickers.open_file({"Документы", {"pdf"}}, record);
  GtkFileChooserDialog* dialog = nullptr;
  for (int i = 0; i < 1000 && dialog == nullptr; ++i) {
    pump(10ms);
    dialog = shown_dialog();
  }
  ASSERT_NE(dialog, nullptr);
  // The open dialog must be answered inside shut_down, since the loop is not turned before the
  // check below.
  pickers.shut_down();  // the loop is not turned from here on
  ASSERT_EQ(answers.size(), 1u) << "the open dialog still waits";
  ASSERT_TRUE(answers[0].has_value()) << answers[0].error().text;
  EXPECT_FALSE(answers[0]->has_value());

  // A request after shut_down answers at once with no choice.
  pickers.choose_folder({}, record);
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[1].has_value()) << answers[1].error().text;
  EXPECT_FALSE(answers[1]->has_value());
  // A late response of the dialog answers nothing a second time.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  pump(50ms);
  EXPECT_EQ(answers.size(), 2u);
}

fs::path download_folder() { return desktop_folder("Загрузки"); }

TEST(GtkPickersDownload, ProposesTheSuggestedNameInTheDownloadFolderWithoutATypeFilter) {
  GtkPickers pickers;
  Result<PickedPath> chosen = fail("not asked");
  run_with_dialog(
      [&](Completion done) {
        pickers.save_download("напоминание.ics", [&chosen, done](Result<PickedPath> answer) {
          chosen = std::move(answer);
          done.finish([] { return Result<Reply>(Json()); });
        });
      },
      [](GtkFileChooserDialog* dialog) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Сохранить как");
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        EXPECT_STREQ(name, "напоминание.ics");
        g_free(name);
        // No filter is set for downloads, so the list is null.
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        EXPECT_EQ(filters, nullptr);
        g_slist_free(filters);
        pump(300ms);  // the folder loads
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      });
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
  ASSERT_TRUE(chosen->has_value());
  // Accepting at once gives the download folder from user-dirs.dirs joined with the suggested
  // name.
  EXPECT_EQ(**chosen, download_folder() / "напоминание.ics");
}

TEST(CaseInsensitivePattern, BracketsEachLetter) {
  // Letters become lower and upper pairs while digits stay as they are.
  EXPECT_EQ(case_insensitive_pattern("pdf"), "*.[pP][dD][fF]");
  EXPECT_EQ(case_insensitive_pattern("mp4"), "*.[mM][pP]4");
}

}  // namespace
}  // namespace vellumark

int main(int argc, char** argv) {
  // A desktop whose download and documents folders are named in its user-dirs.dirs, read once
  // GLib first asks, and whose home folder is its own.
  vellumark::TempDir desktop("desktop");
  const std::filesystem::path config = desktop.path() / "config";
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(desktop.path() / "home");
  std::filesystem::create_directories(desktop.path() / "Загрузки");
  std::filesystem::create_directories(desktop.path() / "Документы");
  // Each folder is written as a quoted absolute path.
  std::ofstream(config / "user-dirs.dirs")
      << "XDG_DOWNLOAD_DIR=\"" << (desktop.path() / "Загрузки").string() << "\"\n"
      << "XDG_DOCUMENTS_DIR=\"" << (desktop.path() / "Документы").string() << "\"\n";
  // Both variables are overwritten before gtk_init, so GLib reads this desktop and not the one the
  // tests run under. desktop lives until main returns, so the folders exist for every test.
  g_setenv("HOME", (desktop.path() / "home").c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", config.c_str(), TRUE);
  // gtk_init removes its own options from argc and argv before GoogleTest reads the rest.
  gtk_init(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
