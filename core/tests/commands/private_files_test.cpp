// Clients' data stays the broker's: every file the program makes that holds it is 0600 and every
// folder of the program's 0700, whatever the umask. SQLite gives the log and index it makes
// beside a database the database file's own mode, so that file's mode matters most.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "base/failure_checks.h"
#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"
#include "ocr/scan_fixtures.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRunner;
using test_support::TestApp;

// Sets the process's umask for as long as it lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  ~Umask() { ::umask(before_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t before_;
};

mode_t private_mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(PrivateFiles, ClientsDataIsMadePrivateWhateverTheUmask) {
  Umask open_umask(022);
  TestApp t;
  // No recognition program can be found: the import still stores its copy.
  const fs::path no_programs = t.temp.path() / "no-programs";
  fs::create_directories(no_programs);
  t.app.env = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "PATH") return no_programs.string();
    return std::nullopt;
  };
  CommandRunner runner(t.app);
  // The names directly in the data folder of the files found below it, every one checked.
  auto private_tree = [&] {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(t.data())) {
      const fs::path relative = fs::relative(entry.path(), t.data());
      if (entry.is_directory()) {
        EXPECT_EQ(private_mode_of(entry.path()), 0700u) << relative;
      } else {
        EXPECT_EQ(private_mode_of(entry.path()), 0600u) << relative;
        files.insert(relative.begin()->string());
      }
    }
    return files;
  };
  auto save = [&](const std::string& name) {
    ASSERT_TRUE(
        runner.call("upsert_client",
                    {{"input", {{"id", "c1"}, {"stage", "new"}, {"profile", {{"name", name}}}}}}));
  };
  save("Иванова");
  EXPECT_EQ(private_tree(),
            (std::set<std::string>{"vellumark.db", "vellumark.db-wal", "vellumark.db-shm"}));
  const fs::path scan = t.temp.path() / "scan.png";
  test_support::write_png_page(scan, test_support::passport_page());
  auto imported = runner.call(
      "import_and_ocr", {{"input",
                          {{"client_id", "c1"},
                           {"source_token", issue_token(TokenKind::import_file, scan, t.clock)},
                           {"document_id", nullptr}}}});
  ASSERT_TRUE(imported) << imported.error();
  auto form = runner.call(
      "generate_client_pdf",
      {{"input",
        {{"client_id", "c1"},
         {"bank_id", "tkb"},
         {"bank_name", "ТКБ"},
         {"form_note", ""},
         {"sections",
          Json::array({{{"title", "Заявитель"},
                        {"rows", Json::array({{{"label", "ФИО"}, {"value", "Иванова"}}})}}})}}}});
  ASSERT_TRUE(form) << form.error();
  auto backup = runner.call("backup_database", {{"targetToken", nullptr}});
  ASSERT_TRUE(backup) << backup.error();
  ASSERT_TRUE(
      runner.call("restore_database",
                  {{"input",
                    {{"source_token",
                      issue_token(TokenKind::restore, backup->get<std::string>(), t.clock)}}}}));
  save("Петрова");

  const std::set<std::string> files = private_tree();
  EXPECT_EQ(private_mode_of(t.data()), 0700u);
  // Each kind of file was there to be looked at.
  for (std::string name :
       {"vellumark.db", "vellumark.db-wal", "vellumark.db-shm",
        "vellumark-pre-restore-1700000000.db", "documents", "outputs", "backups"}) {
    EXPECT_TRUE(files.contains(name)) << name;
  }
}

}  // namespace
}  // namespace vellumark
