#include "commands/export_folder_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/fake_pickers.h"
#include "app/folder_grants.h"
#include "base/failure_checks.h"
#include "commands/command_runner.h"
#include "storage/remembered_folder.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRunner;
using test_support::read_file;
using test_support::TestApp;
using test_support::write_file;

// The package export into a folder chosen in the (fake) folder dialog, through the commands the
// page's directory picker sends.
class ExportFolder : public ::testing::Test {
 protected:
  ExportFolder() {
    t_.app.pickers = &pickers_;
    t_.app.folder_grants = grants_.get();
    fs::create_directories(chosen());
  }

  fs::path chosen() const { return t_.temp.path() / "Документы"; }

  // Chooses `folder` in the dialog; the folder's id.
  std::string pick(const fs::path& folder) {
    pickers_.answer = PickedPath(folder);
    Result<Json> reply = runner_->call("pick_export_folder");
    EXPECT_TRUE(reply.has_value()) << reply.error();
    return reply ? (*reply)["id"].get<std::string>() : std::string();
  }
  Result<Json> entry(const std::string& id, const std::vector<std::string>& path, bool directory,
                     bool create = true) {
    return runner_->call(
        "export_folder_entry",
        {{"folderId", id}, {"path", path}, {"directory", directory}, {"create", create}});
  }
  Result<Json> write(const std::string& id, const std::vector<std::string>& path,
                     const std::string& content) {
    return runner_->call("write_export_file",
                         {{"folderId", id}, {"path", path}, {"content", content}});
  }
  Result<Json> access(const std::string& id, bool request) {
    return runner_->call("export_folder_access", {{"folderId", id}, {"request", request}});
  }
  // Everything under `folder`, as paths relative to it, sorted.
  static std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
      names.push_back(fs::relative(item.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // A new run of the program: nothing is granted any more, only remembered.
  void restart() {
    runner_.reset();
    grants_ = std::make_unique<FolderGrants>();
    t_.app.folder_grants = grants_.get();
    runner_ = std::make_unique<CommandRunner>(t_.app);
  }

  TestApp t_;
  FakePickers pickers_;
  std::unique_ptr<FolderGrants> grants_ = std::make_unique<FolderGrants>();
  std::unique_ptr<CommandRunner> runner_ = std::make_unique<CommandRunner>(t_.app);
};

TEST_F(ExportFolder, APackageIsWrittenIntoTheClientsSubFolderAndOverwrittenTheNextTime) {
  pickers_.answer = PickedPath(chosen());
  Result<Json> picked = runner_->call("pick_export_folder");
  ASSERT_TRUE(picked.has_value()) << picked.error();
  // The page gets a name to show and an id to name the folder by, never the path.
  EXPECT_EQ((*picked)["name"], "Документы");
  const std::string id = (*picked)["id"];
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(dump_compact(*picked).find(t_.temp.path().string()), std::string::npos);
  EXPECT_EQ(access(id, false), Json("granted"));

  // The client's folder as the page names it: its initials' inner full stops and the "№" before
  // the end of the client's id are written as they are.
  const std::string client = "Клиенты_Лебедев П.И. №000123";
  for (const char* content : {"<p>первый</p>", "<p>второй</p>"}) {
    EXPECT_EQ(entry(id, {client}, true), Json({{"name", client}}));
    for (const char* file : {"anketa-vtb.html", "consent-vtb.html"}) {
      EXPECT_EQ(entry(id, {client, file}, false), Json({{"name", file}}));
      EXPECT_EQ(write(id, {client, file}, content), Json(nullptr));
    }
    EXPECT_EQ(tree(chosen()), (std::vector<std::string>{client, client + "/anketa-vtb.html",
                                                        client + "/consent-vtb.html"}));
    EXPECT_EQ(read_file(chosen() / client / "anketa-vtb.html"), content);
  }
}

TEST_F(ExportFolder, FolderNamesAreMadeSafeAndFileNamesMustBe) {
  const std::string id = pick(chosen());
  struct Case {
    std::vector<std::string> path;
    bool directory;
    std::string reply;  // the written name, or "failed: " and the message
  };
  const Case cases[] = {
      {{"Клиенты_Иванов/Петров"}, true, "Клиенты_Иванов_Петров"},
      {{".Клиенты"}, true, "_Клиенты"},
      {{"Клиенты_Сидоров. "}, true, "Клиенты_Сидоров"},
      {{".."}, true, "failed: пустое имя папки"},
      {{"Клиенты_Иванов/Петров", "a.html"}, false, "a.html"},
      {{"../a.html"}, false, "failed: имя: запрещённые символы"},
      {{".."}, false, "failed: имя: точка/пробел в конце"},
      {{".bashrc"}, false, "failed: имя: скрытый файл"},
      {{"nul.html"}, false, "failed: имя: зарезервировано Windows"},
      {{}, true, "failed: путь в папке: от 1 до 16 имён"},
      {std::vector<std::string>(17, "a"), true, "failed: путь в папке: от 1 до 16 имён"},
      {{"нет-такой", "a.html"}, false, "failed: папка не найдена: нет-такой"},
  };
  for (const Case& c : cases) {
    Result<Json> reply = entry(id, c.path, c.directory);
    const std::string shown =
        reply ? (*reply)["name"].get<std::string>() : "failed: " + reply.error().text;
    EXPECT_EQ(shown, c.reply) << (c.path.empty() ? "" : c.path.front());
  }
  EXPECT_EQ(tree(chosen()),
            (std::vector<std::string>{"_Клиенты", "Клиенты_Иванов_Петров", "Клиенты_Сидоров"}));
  EXPECT_EQ(entry(id, {"Нет"}, true, /*create=*/false).error().text, "папка не найдена: Нет");
  EXPECT_EQ(entry(id, {"Нет.html"}, false, /*create=*/false).error().text,
            "файл не найден: Нет.html");
}

TEST_F(ExportFolder, NothingIsWrittenOutsideTheChosenFolder) {
  const std::string id = pick(chosen());
  const fs::path outside = t_.temp.path() / "чужая";
  fs::create_directories(outside);
  write_file(outside / "a.html", "чужой файл");
  fs::create_directory_symlink(outside, chosen() / "Клиенты_Ссылка");
  fs::create_symlink(outside / "a.html", chosen() / "b.html");
  fs::create_directory(chosen() / "c.html");
  // A link is never gone through, even one that stays inside: it may be swapped at any moment.
  fs::create_directory(chosen() / "Клиенты_Свои");
  fs::create_directory_symlink(chosen() / "Клиенты_Свои", chosen() / "Клиенты_Внутри");
  write_file(chosen() / "d.html", "файл");

  EXPECT_EQ(entry(id, {"Клиенты_Ссылка"}, true).error().text,
            "на месте папки ссылка: Клиенты_Ссылка");
  EXPECT_EQ(write(id, {"Клиенты_Ссылка", "a.html"}, "x").error().text,
            "на месте папки ссылка: Клиенты_Ссылка");
  EXPECT_EQ(write(id, {"Клиенты_Внутри", "a.html"}, "x").error().text,
            "на месте папки ссылка: Клиенты_Внутри");
  EXPECT_EQ(entry(id, {"d.html"}, true).error().text, "на месте папки файл: d.html");
  EXPECT_EQ(write(id, {"d.html", "a.html"}, "x").error().text, "на месте папки файл: d.html");
  EXPECT_EQ(write(id, {"c.html"}, "x").error().text, "на месте файла папка: c.html");
  // A link at a file's name is replaced by the file, never written through.
  EXPECT_EQ(write(id, {"b.html"}, "свой файл"), Json(nullptr));
  EXPECT_FALSE(fs::is_symlink(chosen() / "b.html"));
  EXPECT_EQ(read_file(chosen() / "b.html"), "свой файл");
  EXPECT_EQ(read_file(outside / "a.html"), "чужой файл");
  EXPECT_EQ(tree(outside), std::vector<std::string>{"a.html"});
  EXPECT_TRUE(fs::is_empty(chosen() / "Клиенты_Свои"));

  // An id the dialog never gave names nothing.
  const std::string forged(64, 'a');
  for (const Result<Json>& refused : {entry(forged, {"x"}, true), write(forged, {"x.html"}, "x")}) {
    EXPECT_EQ(refused.error().text,
              "нет доступа к папке — подтвердите доступ или привяжите папку заново");
  }
  EXPECT_EQ(access(forged, true), Json("denied"));
}

// Another process in a shared folder swaps the client's sub-folder for a link to a folder outside,
// and back, over and over (one atomic exchange each time) while the export makes folders and
// writes files in it: each step lands in the real sub-folder or is refused, never outside.
TEST_F(ExportFolder, ASubFolderSwappedForALinkMeanwhileNeverLeadsTheExportOut) {
  const std::string id = pick(chosen());
  const fs::path outside = t_.temp.path() / "чужая";
  fs::create_directories(outside);
  ASSERT_TRUE(entry(id, {"Клиенты_Лебедев"}, true).has_value());
  const fs::path sub = chosen() / "Клиенты_Лебедев";
  const fs::path other = chosen() / "ссылка";
  fs::create_directory_symlink(outside, other);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
  });
  // Until both outcomes have been seen many times: a run that never met the link would prove
  // nothing, so one that cannot meet it fails.
  constexpr int kEach = 40;
  constexpr int kMostTries = 20000;
  const std::string refusal = "на месте папки ссылка: Клиенты_Лебедев";
  int written = 0;
  int refused = 0;
  std::vector<std::string> unexpected;
  for (int i = 0; i < kMostTries && (written < kEach || refused < kEach); ++i) {
    const std::string name = "f" + std::to_string(i) + ".html";
    Result<Json> made = entry(id, {"Клиенты_Лебедев", "п" + std::to_string(i)}, true);
    Result<Json> wrote = write(id, {"Клиенты_Лебедев", name}, "<p>анкета</p>");
    for (const Result<Json>* step : {&made, &wrote}) {
      if (step->has_value()) {
        ++written;
      } else if (step->error().text == refusal) {
        ++refused;
      } else {
        unexpected.push_back(step->error().text);
      }
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GE(written, kEach);
  EXPECT_GE(refused, kEach);
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
  EXPECT_TRUE(fs::is_empty(outside)) << tree(outside).front();
  // What was written is in the real sub-folder, under whichever name it has now.
  const fs::path real = fs::is_symlink(sub) ? other : sub;
  EXPECT_EQ(static_cast<int>(tree(real).size()), written);
}

TEST_F(ExportFolder, TheLastChosenFolderIsRememberedAndConfirmedByAClickAfterARestart) {
  fs::create_directories(t_.data());
  const fs::path first = t_.temp.path() / "Первая";
  fs::create_directories(first);
  const std::string earlier = pick(first);
  const std::string id = pick(chosen());
  EXPECT_EQ(access(earlier, false), Json("granted"));  // both serve this run

  restart();
  // Only the last folder is remembered; its write access waits for the broker's click.
  EXPECT_EQ(access(earlier, true), Json("denied"));
  EXPECT_EQ(access(id, false), Json("prompt"));
  EXPECT_EQ(write(id, {"a.html"}, "x").error().text,
            "нет доступа к папке — подтвердите доступ или привяжите папку заново");
  EXPECT_EQ(access(id, true), Json("granted"));
  EXPECT_EQ(access(id, false), Json("granted"));
  EXPECT_EQ(write(id, {"a.html"}, "x"), Json(nullptr));

  // A remembered folder that is gone is refused, and nothing is made in its place.
  restart();
  fs::remove_all(chosen());
  EXPECT_EQ(access(id, false), Json("prompt"));
  EXPECT_EQ(access(id, true), Json("denied"));
  EXPECT_FALSE(fs::exists(chosen()));
}

TEST_F(ExportFolder, WithoutTheGrantsNothingCanBeExported) {
  t_.app.folder_grants = nullptr;
  pickers_.answer = PickedPath(chosen());
  EXPECT_EQ(runner_->call("pick_export_folder").error().text, "запись в папку недоступна");
  EXPECT_EQ(access("x", false).error().text, "запись в папку недоступна");
  EXPECT_TRUE(pickers_.calls.empty());
}

}  // namespace
}  // namespace vellumark
