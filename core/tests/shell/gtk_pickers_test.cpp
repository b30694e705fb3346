// The real GTK dialogs behind the picker commands, shown under Xvfb.

#include "shell/gtk_pickers.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "base/fake_clock.h"
#include "base/temp_dir.h"
#include "lib/app_context.h"
#include "lib/file_tokens.h"
#include "lib/picker_commands.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Turns the main loop for `span` (the dialogs live on it).
void pump(std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
}

GtkFileChooserDialog* shown_dialog() {
  GList* windows = gtk_window_list_toplevels();
  GtkFileChooserDialog* found = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget)) {
      found = GTK_FILE_CHOOSER_DIALOG(widget);
    }
  }
  g_list_free(windows);
  return found;
}

// Runs a command body on a task thread, as the dispatcher does, while this thread runs the main
// loop; `act` gets the dialog once it shows and plays the user.
Result<Json> run_with_dialog(const std::function<Result<Reply>()>& body,
                             const std::function<void(GtkFileChooserDialog*)>& act) {
  std::atomic<bool> done{false};
  Result<Json> reply = fail("no reply");
  std::thread task([&] {
    reply = body().transform([](const Reply& r) { return r.value(); });
    done = true;
  });
  GtkFileChooserDialog* dialog = nullptr;
  for (int i = 0; i < 1000 && dialog == nullptr && !done; ++i) {
    pump(10ms);
    dialog = shown_dialog();
  }
  if (dialog != nullptr) act(dialog);
  for (int i = 0; i < 1000 && !done; ++i) pump(10ms);
  EXPECT_TRUE(done.load()) << "the command never answered";
  if (!done) std::abort();  // the task thread still waits on the dialog
  task.join();
  EXPECT_NE(dialog, nullptr) << "no dialog was shown";
  return reply;
}

bool filter_passes(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

// The one filter of a dialog.
GtkFileFilter* only_filter(GtkFileChooserDialog* dialog) {
  GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
  EXPECT_EQ(g_slist_length(filters), 1u);
  GtkFileFilter* filter = filters ? GTK_FILE_FILTER(filters->data) : nullptr;
  g_slist_free(filters);
  return filter;
}

class GtkPickersTest : public ::testing::Test {
 protected:
  GtkPickersTest() {
    app_.clock = &clock_;
    app_.pickers = &pickers_;
  }
  const std::optional<Json> payload_ = Json::object();
  FakeClock clock_{1'712'345'678};
  GtkPickers pickers_;
  AppContext app_;
};

TEST_F(GtkPickersTest, ImportDialogShowsTheDocumentTypesAndAClosedDialogChoosesNothing) {
  auto reply = run_with_dialog(
      [&] { return pick_import_file_command(app_, CommandArgs("pick_import_file", payload_)); },
      [](GtkFileChooserDialog* dialog) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Открыть");
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)),
                  GTK_FILE_CHOOSER_ACTION_OPEN);
        GtkFileFilter* filter = only_filter(dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_STREQ(gtk_file_filter_get_name(filter), "Документы");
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
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), "файл не выбран");
}

TEST_F(GtkPickersTest, AChosenFileComesBackAsAnImportToken) {
  TempDir scratch("pick");
  const fs::path file = scratch.path() / "паспорт.PDF";
  std::ofstream(file) << "%PDF-1.4";
  auto reply = run_with_dialog(
      [&] { return pick_import_file_command(app_, CommandArgs("pick_import_file", payload_)); },
      [&](GtkFileChooserDialog* dialog) {
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), file.c_str());
        pump(300ms);  // the folder loads before the file can be selected
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      });
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ((*reply)["name"], "паспорт.PDF");
  auto path = consume_token((*reply)["token"].get<std::string>(), TokenKind::import_file, clock_);
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(*path, file);
}

TEST_F(GtkPickersTest, BackupDialogProposesATimedNameForTheDatabase) {
  auto reply = run_with_dialog(
      [&] { return pick_backup_target_command(app_, CommandArgs("pick_backup_target", payload_)); },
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
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      });
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), "файл не выбран");
}

TEST_F(GtkPickersTest, RestoreAndFolderDialogsCloseWithoutAChoice) {
  auto restore = run_with_dialog(
      [&] { return pick_restore_file_command(app_, CommandArgs("pick_restore_file", payload_)); },
      [](GtkFileChooserDialog* dialog) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Открыть");
        GtkFileFilter* filter = only_filter(dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_STREQ(gtk_file_filter_get_name(filter), "База данных Веллумарк");
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
      });
  ASSERT_FALSE(restore.has_value());
  EXPECT_EQ(restore.error(), "файл не выбран");

  Result<PickedPath> folder = fail("not asked");
  run_with_dialog(
      [&]() -> Result<Reply> {
        folder = pickers_.choose_folder();
        return Json();
      },
      [](GtkFileChooserDialog* dialog) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Выбор папки");
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)),
                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      });
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_FALSE(folder->has_value());
}

// The window closed while a dialog was open: its loop no longer runs, so the asking task must
// not wait for the dialog forever (the program would never end).
TEST(GtkPickersAfterTheLoop, AnOpenDialogAndLaterCallsAnswerWithoutAChoice) {
  GtkPickers pickers;
  std::atomic<bool> done{false};
  Result<PickedPath> answer = fail("no answer");
  std::thread task([&] {
    answer = pickers.open_file({"Документы", {"pdf"}});
    done = true;
  });
  GtkFileChooserDialog* dialog = nullptr;
  for (int i = 0; i < 1000 && dialog == nullptr; ++i) {
    pump(10ms);
    dialog = shown_dialog();
  }
  ASSERT_NE(dialog, nullptr);
  pickers.shut_down();  // the loop is not turned from here on
  for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(done.load()) << "the task still waits for the dialog";
  if (!done) std::abort();
  task.join();
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_FALSE(answer->has_value());

  auto later = pickers.choose_folder();
  ASSERT_TRUE(later.has_value()) << later.error();
  EXPECT_FALSE(later->has_value());
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  pump(50ms);
}

TEST(GtkPickersOnTheLoopThread, RefusesRatherThanBlockTheLoop) {
  GtkPickers pickers;
  g_main_context_acquire(g_main_context_default());
  auto answer = pickers.open_file({"Документы", {"pdf"}});
  g_main_context_release(g_main_context_default());
  ASSERT_FALSE(answer.has_value());
}

TEST(CaseInsensitivePattern, BracketsEachLetter) {
  EXPECT_EQ(case_insensitive_pattern("pdf"), "*.[pP][dD][fF]");
  EXPECT_EQ(case_insensitive_pattern("mp4"), "*.[mM][pP]4");
}

}  // namespace
}  // namespace vellumark

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
