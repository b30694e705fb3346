#include "app/app_storage.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/single_instance.h"
#include "base/failure_checks.h"
#include "commands/command_runner.h"
#include "documents/document_store.h"
#include "storage/clients.h"
#include "storage/database.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRunner;
using test_support::read_file;
using test_support::TestApp;
using test_support::write_file;

TEST(AppStorage, MissingDataFolderSettingFailsWithoutTouchingTheDisk) {
  AppContext app;
  const std::string message = "папка данных приложения не определена";
  auto db = open_storage(app);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().text, message);
  auto root = clients_root(app);
  ASSERT_FALSE(root.has_value());
  EXPECT_EQ(root.error().text, message);
}

// The data folder renamed while the program runs (by the broker, or a sync tool): the folder keeps
// its lock, and the program keeps its hands off whatever is at the old path from then on, which a
// new start may hold; it says why. The data at the new place stays as it was.
TEST(AppStorage, ADataFolderRenamedWhileRunningIsNotReplacedByANewOne) {
  TestApp t;
  auto lock = InstanceLock::try_acquire(t.data());
  ASSERT_TRUE(lock.has_value() && lock->has_value());
  t.app.data_folder_lock = &**lock;
  const fs::path moved = t.temp.path() / "перенесённая";
  {
    CommandRunner runner(t.app);
    const Json client = {{"input", {{"id", "c1"}, {"stage", "new"}, {"profile", {{"x", 1}}}}}};
    ASSERT_TRUE(runner.call("upsert_client", client).has_value());
    ASSERT_TRUE(runner.call("set_setting", {{"key", "printer"}, {"value", "HP"}}).has_value());
    fs::rename(t.data(), moved);

    const std::string refusal = "папка данных " + t.data().string() +
                                " перемещена или удалена во время работы программы — закройте "
                                "Веллумарк и запустите его снова";
    EXPECT_EQ(runner.call("list_clients").error().text, refusal);
    EXPECT_EQ(runner.call("upsert_client", client).error().text, refusal);
    EXPECT_EQ(runner.call("set_setting", {{"key", "printer"}, {"value", "P"}}).error().text,
              refusal);
    EXPECT_EQ(runner.call("get_setting", {{"key", "printer"}}).error().text, refusal);
  }  // the session ends: its last job folds no log at the old path either
  EXPECT_FALSE(fs::exists(t.data()));
  EXPECT_NE(read_file(moved / "settings.json").find("\"HP\""), std::string::npos);

  // Moved back, the folder is the program's again.
  fs::rename(moved, t.data());
  CommandRunner runner(t.app);
  Result<Json> clients = runner.call("list_clients");
  ASSERT_TRUE(clients.has_value()) << clients.error();
  EXPECT_EQ(clients->size(), 1u);
}

// What killed imports, recognitions, forms and installer downloads leave, and what lies beside it
// that is not theirs, in a data folder and a local-data folder of their own.
struct Leftovers {
  TestApp t;
  fs::path documents = t.data() / "documents" / "c1";
  fs::path forms = t.data() / "outputs" / "c1";
  fs::path scratch = t.data() / "scratch";
  fs::path updates = t.app.local_data_dir / "updates";
  fs::path outside = t.temp.path() / "outside";
  const std::vector<fs::path> killed = {documents / "doc-doc-1700000000000.png.part",
                                        documents / "d7.PDF.part",
                                        documents / "d7.preview.png.part",
                                        forms / ".blank-sber.pdf.a1B2c3",
                                        scratch / "ocr-a1B2c3" / "page-1.png",
                                        scratch / "download-Q9w8E7" / "download",
                                        updates / ".download-Xy12Zq"};
  // Finished files, and names that no writer of the program uses.
  const std::vector<fs::path> kept = {documents / "doc-doc-1700000000000.png",
                                      documents / "notes.txt.part",
                                      documents / "bad id.png.part",
                                      forms / "blank-sber.pdf",
                                      forms / ".blank-sber.pdf.a1B2c",
                                      forms / ".blank-sber.txt.a1B2c3",
                                      scratch / "ocr-a1B2c" / "page-1.png",
                                      scratch / "ocr-a1B2c3d" / "page-1.png",
                                      scratch / "notes" / "page-1.png",
                                      scratch / "ocr-a1B2c.png",
                                      scratch / "ocr-Zz9Yy8",
                                      updates / "vellumark-0.3.0-setup.run",
                                      updates / ".download-Xy12Z!"};

  Leftovers() {
    for (const fs::path& folder : {documents, forms, updates, outside}) {
      fs::create_directories(folder);
    }
    for (const fs::path& file : killed) fs::create_directories(file.parent_path());
    for (const fs::path& file : kept) fs::create_directories(file.parent_path());
    for (const fs::path& file : killed) write_file(file, "half");
    for (const fs::path& file : kept) write_file(file, "whole");
    // A link at a temporary name goes; what it points to stays. A folder at one stays.
    write_file(outside / "victim.pdf", "victim");
    fs::create_symlink(outside / "victim.pdf", forms / ".blank-vtb.pdf.Q1w2E3");
    fs::create_directory(documents / "d8.png.part");
    // A recognition's folder goes with everything in it, links inside removed and not followed;
    // a link at such a name goes itself, and the folder it points to stays whole.
    fs::create_directories(scratch / "ocr-a1B2c3" / "nested");
    write_file(scratch / "ocr-a1B2c3" / "nested" / "picture.png", "half");
    fs::create_symlink(outside / "victim.pdf", scratch / "ocr-a1B2c3" / "page-2.png");
    fs::create_directories(outside / "pages");
    write_file(outside / "pages" / "page-1.png", "someone's");
    fs::create_directory_symlink(outside / "pages", scratch / "ocr-Q1w2E3");
  }
};

TEST(Leftovers, KilledWritesOfDocumentsFormsAndDownloadsGoAtTheFirstOpening) {
  Leftovers f;
  CommandRunner runner(f.t.app);
  ASSERT_TRUE(runner.call("list_clients").has_value());

  for (const fs::path& file : f.killed) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& file : f.kept) EXPECT_EQ(read_file(file), "whole") << file;
  EXPECT_FALSE(fs::is_symlink(f.forms / ".blank-vtb.pdf.Q1w2E3"));
  EXPECT_EQ(read_file(f.outside / "victim.pdf"), "victim");
  EXPECT_TRUE(fs::is_directory(f.documents / "d8.png.part"));
  EXPECT_FALSE(fs::exists(f.scratch / "ocr-a1B2c3"));
  EXPECT_FALSE(fs::is_symlink(f.scratch / "ocr-Q1w2E3"));
  EXPECT_EQ(read_file(f.outside / "pages" / "page-1.png"), "someone's");
}

TEST(Leftovers, ADownloadUnderWayKeepsItsFile) {
  Leftovers f;
  CommandRunner runner(f.t.app);
  {
    // As download_update holds it while the installer streams in.
    std::lock_guard downloading(f.t.app.updates_lock);
    ASSERT_TRUE(runner.call("list_clients").has_value());
  }
  EXPECT_EQ(read_file(f.updates / ".download-Xy12Zq"), "half");
  EXPECT_FALSE(fs::exists(f.documents / "d7.PDF.part"));
}

// The documents folder moved elsewhere behind a link is still the program's store: what killed
// imports left in its clients' folders goes. A link in the forms' folder or at the scratch folder
// is never entered.
TEST(Leftovers, OnlyTheDocumentsFolderIsEnteredThroughALink) {
  TestApp t;
  const fs::path moved = t.temp.path() / "moved-documents";
  const fs::path elsewhere = t.temp.path() / "elsewhere";
  fs::create_directories(moved / "c1");
  fs::create_directories(elsewhere);
  fs::create_directories(t.data());
  write_file(moved / "c1" / "d1.png.part", "half");
  write_file(moved / "c1" / "d1.png", "whole");
  write_file(elsewhere / "d2.png.part", "the user's");
  write_file(elsewhere / ".blank-vtb.pdf.Q1w2E3", "the user's");
  fs::create_symlink(moved, t.data() / "documents");
  fs::create_directories(t.data() / "outputs");
  fs::create_symlink(elsewhere, t.data() / "outputs" / "c2");
  fs::create_directories(elsewhere / "ocr-a1B2c3");
  write_file(elsewhere / "ocr-a1B2c3" / "page-1.png", "the user's");
  fs::create_symlink(elsewhere, t.data() / "scratch");
  CommandRunner runner(t.app);
  ASSERT_TRUE(runner.call("list_clients").has_value());
  EXPECT_FALSE(fs::exists(moved / "c1" / "d1.png.part"));
  EXPECT_EQ(read_file(moved / "c1" / "d1.png"), "whole");
  EXPECT_EQ(read_file(elsewhere / "d2.png.part"), "the user's");
  EXPECT_EQ(read_file(elsewhere / ".blank-vtb.pdf.Q1w2E3"), "the user's");
  EXPECT_EQ(read_file(elsewhere / "ocr-a1B2c3" / "page-1.png"), "the user's");
}

// An import killed during its recognition left its row "pending" and its copy: the next
// session's first opening takes both back, and a finished document stays.
TEST(Leftovers, AnImportThatNeverFinishedIsTakenBackAtTheFirstOpening) {
  TestApp t;
  const fs::path folder = t.data() / "documents" / "c1";
  {
    auto db = open_and_migrate(t.database());
    ASSERT_TRUE(db.has_value()) << db.error();
    ASSERT_TRUE(insert_client(*db, t.clock, "c1", ClientStage::new_client));
    write_file(t.temp.path() / "a.pdf", "finished");
    write_file(t.temp.path() / "b.pdf", "killed");
    ASSERT_TRUE(store_document(*db, t.data() / "documents", "c1", "a", t.temp.path() / "a.pdf"));
    ASSERT_TRUE(update_document_ocr(*db, "a", "done", "текст"));
    ASSERT_TRUE(store_document(*db, t.data() / "documents", "c1", "b", t.temp.path() / "b.pdf"));
  }
  CommandRunner runner(t.app);
  ASSERT_TRUE(runner.call("list_clients").has_value());
  Result<Json> listed = runner.call("list_documents", {{"clientId", "c1"}});
  ASSERT_TRUE(listed.has_value()) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0]["id"], "a");
  EXPECT_EQ(read_file(folder / "a.pdf"), "finished");
  EXPECT_FALSE(fs::exists(folder / "b.pdf"));
}

}  // namespace
}  // namespace vellumark
