/*
 * Tests the helpers behind client folders. They turn a client's base name into a folder name,
 * create that folder under the clients root with a number when the name is taken, list a folder's
 * supported files, and resolve the stored clients root. FakeFolderEntries replaces the directory
 * reader so a listing can meet entries that fail to read. Folder creation is checked for
 * owner-only permissions, the limit of 99, staying inside the root, and distinct results under
 * concurrent calls.
 */
#include "documents/client_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <set>
#include <thread>

#include "base/failure_checks.h"
#include "files/folder_entries.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) { test_support::write_file(path, "x"); }

std::vector<std::string> names_of(const std::vector<ListedFile>& files) {
  std::vector<std::string> names;
  for (const ListedFile& f : files) names.push_back(f.name);
  return names;
}

TEST(ClientFolderName, CleansTheBaseNameForEverySystemTheTreeIsSharedWith) {
  struct Case {
    std::string base;
    std::string name;
  };
  // Rules shown by these cases: forbidden characters each become _, control characters become
  // spaces, and the ends are trimmed of white space, Unicode spaces included. Trailing dots and
  // spaces are stripped until neither is last. Each leading dot left after that becomes _, so a
  // name made only of dots and spaces ends up empty.
  const Case cases[] = {
      {"Иванов И.П.", "Иванов И.П"},  // only the final dot goes, inner ones stay
      {"  Петров  ", "Петров"},       // white space at both ends
      {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
      {"<>:\"/\\|?*", "_________"},         // only forbidden characters: as many underscores
      {"Сидоров\tА.\nБ.", "Сидоров А. Б"},  // control characters become spaces
      {"Иванов И. .", "Иванов И"},          // no trailing dot survives a trailing space
      {"...", ""},
      {" . . ", ""},
      {"..", ""},
      {"\u00a0Ким\u3000", "Ким"},  // Unicode white space at the ends
      {".Иванов", "_Иванов"},      // a leading dot would hide the folder
      {"..Петров И.", "__Петров И"},
      {" . Ли", "_ Ли"},
      {"Ким.Ли", "Ким.Ли"},
  };
  for (const Case& c : cases) EXPECT_EQ(client_folder_name(c.base), c.name) << c.base;
}

TEST(MakeClientFolder, CreatesTheFolderUnderTheRootAndAnswersItsPath) {
  TempDir root;
  Result<std::string> made = make_client_folder(root.path().string(), "Иванов И.П.");
  ASSERT_TRUE(made) << made.error();
  // The folder name has lost the base's trailing dot, as client_folder_name gives it.
  EXPECT_EQ(*made, (root.path() / "Иванов И.П").string());
  EXPECT_TRUE(fs::is_directory(*made));
  // The folder will hold passport scans: only its owner may enter it.
  EXPECT_EQ(fs::status(*made).permissions(), fs::perms::owner_all);
}

TEST(MakeClientFolder, NumbersATakenNameAndCountsAFileAsTaken) {
  TempDir root;
  fs::create_directory(root.path() / "Петров");
  // The base name is taken by a folder and the (2) name by a plain file, so numbering goes on to
  // (3) and the file is left in place.
  touch(root.path() / "Петров (2)");
  Result<std::string> made = make_client_folder(root.path().string(), "Петров");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, (root.path() / "Петров (3)").string());
  EXPECT_TRUE(fs::is_regular_file(root.path() / "Петров (2)"));
}

TEST(MakeClientFolder, CountsADanglingLinkAsTaken) {
  TempDir root;
  // The link points at a path that does not exist. The name still counts as taken, and nothing is
  // created at the link's target.
  fs::create_symlink(root.path() / "nowhere", root.path() / "Ким");
  Result<std::string> made = make_client_folder(root.path().string(), "Ким");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, (root.path() / "Ким (2)").string());
  EXPECT_FALSE(fs::exists(root.path() / "nowhere"));
}

TEST(MakeClientFolder, StopsAtNinetyNineAndCreatesNothing) {
  TempDir root;
  fs::create_directory(root.path() / "Ли");
  // The base and (2) to (98) exist, so this call takes (99), the last number allowed.
  for (int n = 2; n <= 98; ++n)
    fs::create_directory(root.path() / ("Ли (" + std::to_string(n) + ")"));
  Result<std::string> last = make_client_folder(root.path().string(), "Ли");
  ASSERT_TRUE(last) << last.error();
  EXPECT_EQ(*last, (root.path() / "Ли (99)").string());

  auto count = [&] { return std::distance(fs::directory_iterator(root.path()), {}); };
  const auto before = count();
  // Now (99) is taken too, so the call fails and, as the count shows, creates nothing.
  Result<std::string> over = make_client_folder(root.path().string(), "Ли");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text, "слишком много одноимённых папок клиента");
  EXPECT_EQ(count(), before);
  EXPECT_FALSE(fs::exists(root.path() / "Ли (100)"));
}

TEST(MakeClientFolder, RefusesAnEmptyNameAndAMissingRoot) {
  TempDir root;
  // Once cleaned, this base is empty, so the call fails and the root stays empty.
  Result<std::string> empty = make_client_folder(root.path().string(), " .. . ");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text, "пустое имя папки клиента");
  EXPECT_TRUE(fs::is_empty(root.path()));

  const std::string gone = (root.path() / "gone").string();
  Result<std::string> missing = make_client_folder(gone, "Иванов");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text,
            "папка клиентов не найдена: " + gone + " — выберите её в Настройках");
  EXPECT_FALSE(fs::exists(gone));

  // The root named by a file is no clients folder either.
  touch(root.path() / "file");
  EXPECT_FALSE(make_client_folder((root.path() / "file").string(), "Иванов"));
}

TEST(MakeClientFolder, NeverLeavesTheRootWhateverTheBaseName) {
  TempDir outer;
  fs::create_directory(outer.path() / "clients");
  const std::string root = (outer.path() / "clients").string();
  // Bases with separators, .. parts and an absolute path. A call may fail, but whatever it does
  // make must sit directly in root, both as returned and after resolving links.
  for (std::string base : {"../escape", "..", "/tmp/abs", "a/../../b", ". .", "..\\..\\x"}) {
    Result<std::string> made = make_client_folder(root, base);
    if (!made) continue;
    EXPECT_EQ(fs::path(*made).parent_path(), fs::path(root)) << base;
    EXPECT_EQ(fs::canonical(*made).parent_path(), fs::canonical(root)) << base;
  }
  std::vector<fs::path> outside;
  for (const auto& e : fs::directory_iterator(outer.path())) outside.push_back(e.path());
  // Nothing was created beside clients in the outer folder.
  EXPECT_EQ(outside, std::vector<fs::path>{outer.path() / "clients"});
}

TEST(MakeClientFolder, SimultaneousCallsWithOneNameGetDistinctFolders) {
  TempDir root;
  constexpr int kCallers = 12;
  std::vector<Result<std::string>> results(kCallers, fail("not run"));
  // The barrier releases all 12 threads together, so they race for the same names.
  std::barrier start(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = make_client_folder(root.path().string(), "Смирнова А.В.");
    });
  }
  for (std::thread& t : callers) t.join();

  std::set<std::string> paths;
  for (const auto& r : results) {
    ASSERT_TRUE(r) << r.error();
    paths.insert(*r);
  }
  // 12 distinct paths, among them the plain name and the one numbered (12).
  EXPECT_EQ(paths.size(), static_cast<std::size_t>(kCallers));
  EXPECT_TRUE(paths.count((root.path() / "Смирнова А.В").string()));
  EXPECT_TRUE(paths.count((root.path() / "Смирнова А.В (12)").string()));
}

TEST(ScanClientFolder, ListsOnlySupportedFilesInLoweredNameOrder) {
  TempDir dir;
  const fs::path& d = dir.path();
  // Kept: pdf, jpg, tiff, png, jpeg and tif in any case, including ..tif. Dropped: txt, no
  // extension, a bare .pdf and a name ending in a dot.
  for (const char* name : {"b.PDF", "a.jpg", "notes.txt", "noext", ".pdf", "c.", "Я.tiff", "а.png",
                           "Z.jpeg", "..tif"}) {
    touch(d / name);
  }
  fs::create_directory(d / "sub.pdf");                        // a folder, not a file
  fs::create_symlink(d / "a.jpg", d / "link.png");            // links are followed
  fs::create_symlink(d / "missing.pdf", d / "dangling.pdf");  // and lead nowhere here

  Result<std::vector<ListedFile>> files = scan_client_folder(d.string());
  ASSERT_TRUE(files) << files.error();
  // Order compares lowered names: Z.jpeg sorts as z.jpeg after link.png, and the Cyrillic names
  // follow the Latin ones.
  EXPECT_EQ(names_of(*files), (std::vector<std::string>{"..tif", "a.jpg", "b.PDF", "link.png",
                                                        "Z.jpeg", "а.png", "Я.tiff"}));
  // Each path is the folder joined with the listed name; the link keeps its own path, not its
  // target's.
  for (const ListedFile& f : *files) EXPECT_EQ(f.path, d / f.name);
}

TEST(ScanClientFolder, KeepsTheListingOrderForNamesEqualWhenLowered) {
  TempDir dir;
  for (const char* name : {"Ёлка.pdf", "ёлка.pdf", "ЁЛКА.pdf", "ёЛКа.pdf"})
    touch(dir.path() / name);
  std::vector<std::string> listing;
  // All four names lower to the same text. The expected list is read in directory order, so the
  // scan must keep that order for equal keys.
  for (const auto& e : fs::directory_iterator(dir.path())) listing.push_back(e.path().filename());

  Result<std::vector<ListedFile>> files = scan_client_folder(dir.path().string());
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(names_of(*files), listing);
}

TEST(ScanClientFolder, ShowsAnUndecodableNameWithAReplacementAndKeepsThePath) {
  TempDir dir;
  const std::string raw = "scan\xff.pdf";
  touch(dir.path() / raw);
  Result<std::vector<ListedFile>> files = scan_client_folder(dir.path().string());
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 1u);
  // The shown name carries U+FFFD in place of the byte that is not UTF-8, while path keeps the raw
  // bytes so the file can still be reached.
  EXPECT_EQ((*files)[0].name, "scan\uFFFD.pdf");
  EXPECT_EQ((*files)[0].path, dir.path() / raw);
}

// Gives the listed names and faults in order. An entry the system cannot read (a damaged
// folder block, a failing network share) cannot be made on a local test file system.
class FakeFolderEntries final : public FolderEntries {
 public:
  FakeFolderEntries(std::vector<Result<std::string>> items, bool fault_forever)
      : items_(std::move(items)), fault_forever_(fault_forever) {}
  // Yields the scripted items in order. After them it gives either endless read failures or the
  // end of the listing.
  std::optional<Result<std::string>> next() override {
    if (next_ < items_.size()) return items_[next_++];
    if (fault_forever_) return Result<std::string>(fail("Input/output error (os error 5)"));
    return std::nullopt;
  }

 private:
  std::vector<Result<std::string>> items_;
  bool fault_forever_;
  std::size_t next_ = 0;
};

TEST(ScanClientFolder, AnEntryThatCannotBeReadIsSkippedAndTheListingGoesOn) {
  TempDir dir;
  for (const char* name : {"a.pdf", "b.jpg", "c.png"}) touch(dir.path() / name);
  const Result<std::string> unreadable = fail("Input/output error (os error 5)");
  struct Case {
    const char* what;
    std::vector<Result<std::string>> items;
    bool fault_forever;
    std::vector<std::string> listed;
  };
  // Each unreadable entry is simply missing from the result, and the result is sorted whatever
  // order the entries arrive in.
  const Case cases[] = {
      {"in the middle",
       {"a.pdf", unreadable, "b.jpg", "c.png"},
       false,
       {"a.pdf", "b.jpg", "c.png"}},
      {"first", {unreadable, "c.png", "a.pdf"}, false, {"a.pdf", "c.png"}},
      {"several in a row",
       {"b.jpg", unreadable, unreadable, unreadable, "a.pdf"},
       false,
       {"a.pdf", "b.jpg"}},
      {"a fault that never clears ends the listing", {"c.png", "b.jpg"}, true, {"b.jpg", "c.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFolderEntries entries(c.items, c.fault_forever);
    // The fake supplies the names, and each name it gives is an existing file in dir.
    Result<std::vector<ListedFile>> files = scan_client_folder(dir.path().string(), entries);
    ASSERT_TRUE(files) << files.error();
    EXPECT_EQ(names_of(*files), c.listed);
  }
}

TEST(ScanClientFolder, RefusesAFolderThatIsNotThere) {
  TempDir dir;
  touch(dir.path() / "file.pdf");
  // A missing path and a path that names a file get the same not-found text.
  for (fs::path p : {dir.path() / "gone", dir.path() / "file.pdf"}) {
    Result<std::vector<ListedFile>> files = scan_client_folder(p.string());
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error().text, "папка клиента не найдена: " + p.string());
  }
}

TEST(ResolveClientsFolder, AnswersTheCanonicalFolderOrSaysWhyNot) {
  TempDir dir;
  fs::create_directory(dir.path() / "clients");
  fs::create_symlink(dir.path() / "clients", dir.path() / "via-link");
  touch(dir.path() / "file");

  Result<fs::path> through_link = resolve_clients_folder((dir.path() / "via-link").string());
  ASSERT_TRUE(through_link) << through_link.error();
  // Resolution follows the link to its canonical target.
  EXPECT_EQ(*through_link, fs::canonical(dir.path() / "clients"));

  struct Case {
    std::optional<std::string> stored;
    std::string message;
  };
  // Absent, empty and blank values read as not chosen. UNC forms with either slash, and any ..
  // part, are refused by the path check. A missing folder, a file, and a path with a leading space
  // all count as unreachable.
  const Case cases[] = {
      {std::nullopt, "папка клиентов не выбрана в Настройках"},
      {"", "папка клиентов не выбрана в Настройках"},
      {"   ", "папка клиентов не выбрана в Настройках"},
      {"//server/clients", "путь: UNC-сетевой путь запрещён"},
      {"\\\\server\\clients", "путь: UNC-сетевой путь запрещён"},
      {(dir.path() / "clients" / ".." / "clients").string(), "путь: «..» запрещён"},
      {" " + (dir.path() / "clients").string(), "папка клиентов недоступна"},  // taken as stored
      {(dir.path() / "gone").string(), "папка клиентов недоступна"},
      {(dir.path() / "file").string(), "папка клиентов недоступна"},
  };
  for (const Case& c : cases) {
    Result<fs::path> root = resolve_clients_folder(c.stored);
    ASSERT_FALSE(root) << c.stored.value_or("<none>");
    EXPECT_EQ(root.error().text, c.message);
  }
}

}  // namespace
}  // namespace vellumark
