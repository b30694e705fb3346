#include "documents/document_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "base/failure_checks.h"
#include "documents/lost_copy_texts.h"
#include "files/descriptors_exhausted.h"
#include "files/regular_file.h"
#include "storage/clients.h"
#include "storage/database.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::read_file;
using test_support::TestApp;
using test_support::write_file;

namespace fs = std::filesystem;

class DocumentStore : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_and_migrate(t.database());
    ASSERT_TRUE(opened.has_value()) << opened.error();
    db.emplace(std::move(*opened));
    ASSERT_TRUE(insert_client(*db, t.clock, "c1", ClientStage::new_client));
    ASSERT_TRUE(insert_client(*db, t.clock, "c2", ClientStage::new_client));
    fs::create_directories(t.temp.path() / "in");
  }
  fs::path source(const std::string& name, std::string_view bytes) {
    fs::path path = t.temp.path() / "in" / name;
    write_file(path, bytes);
    return path;
  }
  fs::path root() const { return t.data() / "documents"; }

  TestApp t;
  std::optional<Connection> db;
};

TEST_F(DocumentStore, ExtensionDecidesTypeAndCopyName) {
  const struct {
    const char* name;
    const char* id;
    const char* type_or_error;
    const char* copy;
  } cases[] = {
      {"scan.PDF", "d1", "pdf", "d1.PDF"},
      {"photo.JPEG", "d2", "image", "d2.JPEG"},
      {"a.b.tiff", "d3", "image", "d3.tiff"},
      {"x.Png", "d4", "image", "d4.Png"},
      {"photo.docx", "d5", "неподдерживаемое расширение: .docx", nullptr},
      {"name.", "d5", "неподдерживаемое расширение: .", nullptr},
      {".pdf", "d5", "у файла отсутствует расширение", nullptr},
      {"README", "d5", "у файла отсутствует расширение", nullptr},
      {"bad.\xFF\xFE", "d5", "у файла отсутствует расширение", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stored = store_document(*db, root(), "c1", c.id, source(c.name, "%PDF-1.4"));
    if (c.copy == nullptr) {
      ASSERT_FALSE(stored.has_value());
      EXPECT_EQ(stored.error().text, c.type_or_error);
      continue;
    }
    ASSERT_TRUE(stored.has_value()) << stored.error();
    EXPECT_EQ(stored->document_type, c.type_or_error);
    EXPECT_EQ(stored->file_path, (root() / "c1" / c.copy).string());
    EXPECT_EQ(read_file(stored->file_path), "%PDF-1.4");
  }
  // Refused names wrote nothing; accepted ones left no temporary file.
  for (const auto& entry : fs::directory_iterator(root() / "c1")) {
    EXPECT_NE(entry.path().stem(), "d5") << entry.path();
    EXPECT_NE(entry.path().extension(), ".part");
  }
}

TEST_F(DocumentStore, CopyIsStreamedHashedAndRecordedPending) {
  std::string big(1000000, 'a');  // several copy chunks
  auto stored = store_document(*db, root(), "c1", "doc-1", source("big.pdf", big));
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_EQ(stored->file_hash, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(read_file(stored->file_path), big);
  struct stat info {};
  ASSERT_EQ(::stat(stored->file_path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto read = select_document(*db, "doc-1");
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->client_id, "c1");
  EXPECT_EQ(read->file_hash, stored->file_hash);
  EXPECT_EQ(read->ocr_status, "pending");
  EXPECT_EQ(read->ocr_text, "");
  EXPECT_EQ(read->expires_at, std::nullopt);
  EXPECT_EQ(read->source_name, "big.pdf");
}

// An id that names a document already, of the same client or another, is refused before anything
// is written: the document keeps its row, its copy and its text.
TEST_F(DocumentStore, AnIdThatNamesADocumentIsRefusedAndTheDocumentStaysAsItWas) {
  ASSERT_TRUE(store_document(*db, root(), "c1", "d", source("a.pdf", "abc")));
  ASSERT_TRUE(update_document_ocr(*db, "d", "done", "текст"));
  for (const char* client : {"c1", "c2"}) {
    SCOPED_TRACE(client);
    auto again = store_document(*db, root(), client, "d", source("b.png", "xyz"));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().text,
              "документ «d» уже есть — импорт под этим идентификатором не выполнен, прежний "
              "документ не изменён");
    auto read = select_document(*db, "d");
    EXPECT_EQ(read->client_id, "c1");
    EXPECT_EQ(read->ocr_status, "done");
    EXPECT_EQ(read->ocr_text, "текст");
    EXPECT_EQ(read->file_path, (root() / "c1" / "d.pdf").string());
  }
  EXPECT_EQ(read_file(root() / "c1" / "d.pdf"), "abc");
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<fs::path>{root() / "c1", root() / "c1" / "d.pdf"}));
}

// A link in place of the document store or of a client's folder in it is the broker's own
// arrangement (the documents moved to another disk): the copy goes behind it, under the path the
// program knows, and a refusal takes back only what it made there, never a link or its folder.
TEST_F(DocumentStore, ALinkInPlaceOfTheStoreOrAClientsFolderIsFollowed) {
  const fs::path outside = t.temp.path() / "outside";
  for (const bool store_linked : {false, true}) {
    SCOPED_TRACE(store_linked ? "the store is a link" : "the clients' folders are links");
    fs::remove_all(root());
    fs::remove_all(outside);
    fs::create_directories(outside / "c1");
    fs::create_directories(t.data());
    if (store_linked) {
      fs::create_directory_symlink(outside, root());
    } else {
      fs::create_directories(outside / "nobody");
      fs::create_directories(root());
      fs::create_directory_symlink(outside / "c1", root() / "c1");
      fs::create_directory_symlink(outside / "nobody", root() / "nobody");
    }
    ASSERT_TRUE(db->exec("DELETE FROM documents"));

    auto stored = store_document(*db, root(), "c1", "d", source("a.pdf", "passport"));
    ASSERT_TRUE(stored.has_value()) << stored.error();
    EXPECT_EQ(stored->file_path, (root() / "c1" / "d.pdf").string());
    EXPECT_EQ(read_file(outside / "c1" / "d.pdf"), "passport");
    EXPECT_EQ(db->query_int("SELECT count(*) FROM documents").value(), 1);

    // A client the database does not know: its copy is taken back, the links and what they lead
    // to stay; a client's folder the import made itself goes with it.
    auto orphan = store_document(*db, root(), "nobody", "e", source("b.pdf", "x"));
    ASSERT_FALSE(orphan.has_value());
    EXPECT_TRUE(fs::is_symlink(store_linked ? root() : root() / "c1"));
    EXPECT_EQ(fs::exists(outside / "nobody"), !store_linked);
    if (!store_linked) {
      EXPECT_TRUE(fs::is_symlink(root() / "nobody"));
      EXPECT_TRUE(fs::is_empty(outside / "nobody"));
    }
    EXPECT_EQ(db->query_int("SELECT count(*) FROM documents").value(), 1);
  }
}

// A link that leads nowhere (the other disk not connected) is left as it is: nothing is made
// in its place or through it, and the broker reads the system's cause.
TEST_F(DocumentStore, ALinkThatLeadsNowhereIsLeftAsItIs) {
  const fs::path unplugged = t.temp.path() / "unplugged" / "documents";
  fs::create_directories(t.data());
  fs::create_directory_symlink(unplugged, root());
  auto stored = store_document(*db, root(), "c1", "d", source("a.pdf", "passport"));
  ASSERT_FALSE(stored.has_value());
  EXPECT_TRUE(tells_system_cause(stored.error(), "", ENOENT)) << stored.error();
  EXPECT_TRUE(fs::is_symlink(root()));
  EXPECT_FALSE(fs::exists(t.temp.path() / "unplugged"));
  EXPECT_EQ(db->query_int("SELECT count(*) FROM documents").value(), 0);
}

// Links there are followed, so one that leads round in a circle is told as that, not as a link
// the program refuses to follow; nothing is made and no row is written.
TEST_F(DocumentStore, ALinkThatLeadsInACircleIsToldAsThat) {
  const struct {
    const char* where;
    fs::path link;
    const char* text;
  } cases[] = {
      {"the store", root(),
       "на месте папки документов ссылка, которая ведёт по кругу — исправьте её, чтобы она вела "
       "на настоящую папку"},
      {"a client's folder", root() / "c1",
       "на месте папки документов клиента ссылка, которая ведёт по кругу — исправьте её, чтобы "
       "она вела на настоящую папку"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    fs::remove_all(root());
    fs::create_directories(c.link.parent_path());
    fs::create_directory_symlink(c.link, c.link);
    auto stored = store_document(*db, root(), "c1", "d", source("a.pdf", "passport"));
    ASSERT_FALSE(stored.has_value());
    EXPECT_TRUE(tells(stored.error(), c.text, "Too many levels of symbolic links (os error 40)"))
        << stored.error();
    EXPECT_EQ(fs::read_symlink(c.link), c.link);
    EXPECT_EQ(db->query_int("SELECT count(*) FROM documents").value(), 0);
  }
}

// The import goes on with the copy and the folder it stored, whatever the store's names lead to
// meanwhile, and at its end the copy must still be in that folder and the store's name must still
// lead to it. A copy removed, with its folder or alone or replaced at its name, is told as that;
// a folder renamed, with or without another put in its place, a store's link re-pointed and a
// documents disk gone are told as those: the import's row and files go, and what stands at the
// store's names now is left alone.
TEST_F(DocumentStore, TheHeldCopyMustStillBeTheStoredOneAndItsLossIsTold) {
  const fs::path disk = t.temp.path() / "disk";
  const fs::path other = t.temp.path() / "other";
  const std::string cause =
      "такого файла или папки нет — возможно, их переименовали, переместили или удалили";
  using test_support::kAnotherFile;
  using test_support::kClientMoved;
  using test_support::kCopyGone;
  using test_support::kFolderGone;
  using test_support::kStoreMoved;
  const char* no_file = "No such file or directory (os error 2)";
  const char* another = "another file stands at the copy's name";
  const struct {
    const char* what;
    std::function<void()> meanwhile;
    std::string refusal;
    const char* trail;
    fs::path held;  // where the folder the copy went to is then
  } cases[] = {
      {"the client's folder removed", [&] { fs::remove_all(disk / "c1"); }, kFolderGone + cause,
       no_file, disk / "c1"},
      {"the copy removed", [&] { fs::remove(disk / "c1" / "d.pdf"); }, kCopyGone + cause, no_file,
       disk / "c1"},
      {"another file at the copy's name",
       [&] {
         write_file(disk / "c1" / "new", "another");
         fs::rename(disk / "c1" / "new", disk / "c1" / "d.pdf");
       },
       kCopyGone + cause, "another file stands at its name", disk / "c1"},
      {"the client's folder renamed", [&] { fs::rename(disk / "c1", disk / "c1-old"); },
       kClientMoved + cause, no_file, disk / "c1-old"},
      {"the client's folder renamed and another put in its place",
       [&] {
         fs::rename(disk / "c1", disk / "c1-old");
         fs::rename(other / "c1", disk / "c1");
       },
       kClientMoved + kAnotherFile, another, disk / "c1-old"},
      {"the store's link re-pointed",
       [&] {
         fs::remove(root());
         fs::create_directory_symlink(other, root());
       },
       kStoreMoved + kAnotherFile, another, disk / "c1"},
      {"the documents disk gone", [&] { fs::rename(disk, disk.string() + "-gone"); },
       kStoreMoved + cause, no_file, disk.string() + "-gone/c1"},
  };
  fs::create_directories(t.data());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& folder : {disk, other, fs::path(disk.string() + "-gone"), root()}) {
      fs::remove_all(folder);
    }
    fs::create_directories(disk);
    fs::create_directories(other / "c1");
    write_file(other / "c1" / "d.pdf", "another client's");
    write_file(other / "c1" / document_preview_name("d"), "another client's picture");
    fs::create_directory_symlink(disk, root());
    ASSERT_TRUE(db->exec("DELETE FROM documents"));
    Result<OpenedFile> source_file = open_for_reading(source("a.pdf", "passport"));
    ASSERT_TRUE(source_file.has_value()) << source_file.error();
    auto stored = store_document(*db, root(), "c1", "d", "a.pdf", *source_file);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    EXPECT_EQ(stored->copy.size, 8u);
    write_file(disk / "c1" / document_preview_name("d"), "picture");
    EXPECT_TRUE(confirm_still_stored(*db, *stored));

    c.meanwhile();
    EXPECT_EQ(read_file(descriptor_path(stored->copy.descriptor.get())), "passport");
    auto kept = confirm_still_stored(*db, *stored);
    ASSERT_FALSE(kept.has_value());
    EXPECT_TRUE(tells(kept.error(), c.refusal, c.trail)) << kept.error();
    EXPECT_EQ(db->query_int("SELECT count(*) FROM documents").value(), 0);
    EXPECT_FALSE(fs::exists(c.held / document_preview_name("d")));
    // A file put at the copy's name is not the import's to remove; its own copy goes.
    if (fs::exists(c.held / "d.pdf")) {
      EXPECT_EQ(read_file(c.held / "d.pdf"), "another");
    }
    const fs::path others = fs::exists(other / "c1") ? other / "c1" : disk / "c1";
    EXPECT_EQ(read_file(others / "d.pdf"), "another client's");
    EXPECT_EQ(read_file(others / document_preview_name("d")), "another client's picture");
  }
}

TEST_F(DocumentStore, RefusalsLeaveNoFolderOrRow) {
  auto empty = store_document(*db, root(), "c1", "d", source("empty.pdf", ""));
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().text, "пустой файл нельзя импортировать");
  EXPECT_FALSE(fs::exists(root()));

  auto missing = store_document(*db, root(), "c1", "d", t.temp.path() / "in" / "gone.pdf");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(tells_system_cause(missing.error(), "", ENOENT));

  // A file that is there but cannot be opened is found out before the client's folder is made.
  fs::path there = source("there.pdf", "abc");
  Result<Document> unopenable = fail("not run");
  {
    DescriptorsExhausted exhausted;
    unopenable = store_document(*db, root(), "c1", "d", there);
  }
  ASSERT_FALSE(unopenable.has_value());
  EXPECT_TRUE(tells_system_cause(unopenable.error(), "", EMFILE));
  EXPECT_FALSE(fs::exists(root()));

  auto orphan = store_document(*db, root(), "nobody", "d", source("a.pdf", "abc"));
  ASSERT_FALSE(orphan.has_value());
  EXPECT_TRUE(tells(
      orphan.error(),
      "клиента, к которому относится запись, нет в базе данных — обновите страницу и повторите",
      "FOREIGN KEY constraint failed"));
  EXPECT_EQ(db->query_int("SELECT count(*) FROM documents").value(), 0);
}

// The copy is checked on its temporary file: one that does not hold the file as it was when
// opened is never kept, and the documents stored before stay as they were.
TEST_F(DocumentStore, AFileChangedAfterItWasOpenedIsNotKept) {
  ASSERT_TRUE(store_document(*db, root(), "c1", "d", source("a.pdf", "first version")));
  const std::pair<const char*, std::function<void(const fs::path&)>> changes[] = {
      {"emptied", [](const fs::path& file) { fs::resize_file(file, 0); }},
      {"cut short", [](const fs::path& file) { fs::resize_file(file, 3); }},
      {"grown", [](const fs::path& file) { write_file(file, "second version, longer now"); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    fs::path later = source("b.pdf", "second version");
    Result<OpenedFile> opened = open_for_reading(later);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    change(later);
    auto stored = store_document(*db, root(), "c1", "e", "b.pdf", *opened);
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error().text, "файл изменился во время копирования — повторите импорт");
    EXPECT_EQ(read_file(root() / "c1" / "d.pdf"), "first version");
    EXPECT_EQ(db->query_int("SELECT count(*) FROM documents").value(), 1);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(root() / "c1")) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{root() / "c1" / "d.pdf"});
  }
}

TEST_F(DocumentStore, ListsAndUpdates) {
  EXPECT_TRUE(select_documents(*db, "c1")->empty());
  EXPECT_TRUE(select_documents(*db, "nobody")->empty());
  for (const char* id : {"b", "a", "c"}) {
    ASSERT_TRUE(store_document(*db, root(), "c1", id, source("s.jpg", id)));
  }
  ASSERT_TRUE(store_document(*db, root(), "c2", "0", source("s.jpg", "0")));
  auto listed = select_documents(*db, "c1");
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].id, "a");
  EXPECT_EQ((*listed)[2].id, "c");

  EXPECT_TRUE(update_document_ocr(*db, "no-such-document", "done", "x").has_value());
  auto absent = select_document(*db, "no-such-document");
  ASSERT_FALSE(absent.has_value());
  EXPECT_TRUE(tells(absent.error(),
                    "такой записи нет в базе данных — обновите страницу и повторите",
                    "Query returned no rows"));
}

TEST_F(DocumentStore, MadeUpIdsNeverReplaceAnExistingDocument) {
  EXPECT_EQ(*unique_document_id(*db, "doc-doc-1"), "doc-doc-1");
  ASSERT_TRUE(store_document(*db, root(), "c1", "doc-doc-1", source("a.pdf", "a")));
  EXPECT_EQ(*unique_document_id(*db, "doc-doc-1"), "doc-doc-1-2");
  ASSERT_TRUE(store_document(*db, root(), "c1", "doc-doc-1-2", source("a.pdf", "a")));
  EXPECT_EQ(*unique_document_id(*db, "doc-doc-1"), "doc-doc-1-3");
}

// A copy takes its own name only after its row is written, so that none is ever there without a
// row; a rename that fails takes that row back.
TEST_F(DocumentStore, ACopyThatCannotTakeItsNameLeavesNoRow) {
  ASSERT_TRUE(store_document(*db, root(), "c1", "d", source("a.png", "first")));
  // A folder at the copy's name: the rename over it fails.
  fs::create_directories(root() / "c1" / "e.pdf" / "inside");
  auto stored = store_document(*db, root(), "c1", "e", source("b.pdf", "second"));
  ASSERT_FALSE(stored.has_value());
  EXPECT_TRUE(tells_system_cause(stored.error(), "", EISDIR));
  EXPECT_EQ(db->query_int("SELECT count(*) FROM documents").value(), 1);
  EXPECT_EQ(read_file(root() / "c1" / "d.png"), "first");
  EXPECT_FALSE(fs::exists(root() / "c1" / "e.pdf.part"));
}

// An import killed during its recognition leaves its row "pending" with its copy, and maybe the
// picture that shows it; they go together, and nothing the store did not name itself goes with
// them.
TEST_F(DocumentStore, UnfinishedImportsAreTakenBackWithTheirFilesOnly) {
  // Finished: stays whole.
  ASSERT_TRUE(store_document(*db, root(), "c1", "done", source("a.pdf", "kept")));
  ASSERT_TRUE(update_document_ocr(*db, "done", "done", "текст"));
  write_file(root() / "c1" / document_preview_name("done"), "picture");
  // Killed after its copy took its name, and after its picture was made.
  ASSERT_TRUE(store_document(*db, root(), "c1", "killed", source("b.PDF", "half-read")));
  write_file(root() / "c1" / document_preview_name("killed"), "picture");
  // Killed before its copy took its name: only the row and the temporary copy.
  ASSERT_TRUE(store_document(*db, root(), "c2", "early", source("c.png", "x")));
  fs::rename(root() / "c2" / "early.png", root() / "c2" / "early.png.part");
  // A row that names a file elsewhere, or by another name: that file is never the store's.
  const fs::path elsewhere = source("elsewhere.png", "the broker's");
  ASSERT_TRUE(store_document(*db, root(), "c2", "odd", source("d.png", "y")));
  ASSERT_TRUE(
      db->exec("UPDATE documents SET file_path = '" + elsewhere.string() + "' WHERE id = 'odd'"));
  // A client's folder that is a link is entered: the copy behind it goes, the link stays.
  const fs::path outside = t.temp.path() / "outside";
  fs::create_directories(outside);
  write_file(outside / "other.png", "the broker's");
  ASSERT_TRUE(insert_client(*db, t.clock, "c3", ClientStage::new_client));
  ASSERT_TRUE(store_document(*db, root(), "c3", "linked", source("e.png", "z")));
  fs::rename(root() / "c3" / "linked.png", outside / "linked.png");
  fs::remove_all(root() / "c3");
  fs::create_directory_symlink(outside, root() / "c3");
  // One whose link leads nowhere (a disk not connected): the row waits for it.
  ASSERT_TRUE(insert_client(*db, t.clock, "c4", ClientStage::new_client));
  ASSERT_TRUE(store_document(*db, root(), "c4", "unplugged", source("f.png", "w")));
  fs::remove_all(root() / "c4");
  fs::create_directory_symlink(t.temp.path() / "unplugged", root() / "c4");

  remove_unfinished_imports(*db, root());

  std::vector<std::string> rows;
  auto ids = db->prepare("SELECT id || ' ' || ocr_status FROM documents ORDER BY id");
  while (*ids->step()) rows.push_back(*ids->column_text(0));
  EXPECT_EQ(rows, (std::vector<std::string>{"done done", "unplugged pending"}));
  EXPECT_FALSE(fs::exists(outside / "linked.png"));
  EXPECT_EQ(read_file(outside / "other.png"), "the broker's");
  EXPECT_TRUE(fs::is_symlink(root() / "c3"));
  EXPECT_EQ(read_file(root() / "c1" / "done.pdf"), "kept");
  EXPECT_EQ(read_file(root() / "c1" / "done.preview.png"), "picture");
  EXPECT_FALSE(fs::exists(root() / "c1" / "killed.PDF"));
  EXPECT_FALSE(fs::exists(root() / "c1" / "killed.preview.png"));
  EXPECT_EQ(read_file(elsewhere), "the broker's");
  EXPECT_EQ(read_file(root() / "c2" / "odd.png"), "y");
}

// What killed imports left under their temporary names goes at the next start, behind a link at
// the store or at a client's folder too; nothing else there is touched.
TEST_F(DocumentStore, TemporariesOfKilledImportsGoBehindLinksToo) {
  const fs::path moved = t.temp.path() / "moved";
  const fs::path elsewhere = t.temp.path() / "elsewhere";
  fs::create_directories(moved / "c1");
  fs::create_directories(elsewhere);
  fs::create_directories(t.data());
  fs::create_directory_symlink(moved, root());
  fs::create_directory_symlink(elsewhere, moved / "c2");
  const fs::path left[] = {moved / "c1" / "d1.pdf.part", moved / "c1" / "d1.preview.png.part",
                           elsewhere / "d2.png.part"};
  const fs::path kept[] = {moved / "c1" / "d1.pdf", elsewhere / "notes.txt.part",
                           elsewhere / "d3.png"};
  for (const fs::path& file : left) write_file(file, "half");
  for (const fs::path& file : kept) write_file(file, "whole");

  remove_document_temporaries(root());

  for (const fs::path& file : left) EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& file : kept) EXPECT_EQ(read_file(file), "whole") << file;
  EXPECT_TRUE(fs::is_symlink(root()));
  EXPECT_TRUE(fs::is_symlink(moved / "c2"));
}

}  // namespace
}  // namespace vellumark
