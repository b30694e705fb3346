// The program's log, which a broker may send along with a complaint, names no client. Every
// command that a page sends with a client's folder, file or link is refused here through the
// program's dispatcher and command table: its one line in the log holds nothing of her name or of
// her passport's number, names the folder no further than a folder of the program's settings, and
// still ends in the system's own words; the page is told what the broker needs.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/folder_grants.h"
#include "base/failure_checks.h"
#include "base/fake_programs.h"
#include "base/text.h"
#include "commands/command_runner.h"
#include "desktop/fake_opener.h"
#include "dispatch/file_tokens.h"
#include "net/log_address.h"
#include "ocr/picture_fixtures.h"
#include "storage/settings.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRunner;
using test_support::TestApp;
using test_support::write_file;

// The client's folder and her passport's scan, named as brokers name them.
constexpr std::string_view kClientFolder = "Петрова Анна Сергеевна";
constexpr std::string_view kScan = "паспорт 4512 654321.jpg";
// What the log must never hold: her name in either script, her document, its number.
constexpr std::string_view kHerWords[] = {"Петров",  "petrova", "Анна",  "Сергеевна",
                                          "паспорт", "4512",    "654321"};

// Whether `log` is one line of the program's log holding none of kHerWords.
::testing::AssertionResult one_line_naming_no_client(const std::string& log) {
  if (std::count(log.begin(), log.end(), '\n') != 1 || !log.starts_with("vellumark: ")) {
    return ::testing::AssertionFailure() << "not one line of the log: «" << log << "»";
  }
  for (std::string_view word : kHerWords) {
    if (log.find(word) != std::string::npos) {
      return ::testing::AssertionFailure() << "«" << word << "» in the log: " << log;
    }
  }
  return ::testing::AssertionSuccess();
}

// A data folder, a clients folder chosen in the settings, a colleague's stick with the client's
// folder on it, a folder chosen for the export, and a fake desktop.
class RefusalLog : public ::testing::Test {
 protected:
  RefusalLog() {
    fs::create_directories(t_.data());
    fs::create_directories(clients());
    fs::create_directories(stick());
    fs::create_directories(exported());
    EXPECT_TRUE(save_settings(t_.data(), {{"clients_folder", clients().string()}}));
    t_.app.opener = &opener_;
    t_.app.folder_grants = &grants_;
  }

  fs::path clients() const { return t_.temp.path() / "Клиенты"; }
  fs::path stick() const { return t_.temp.path() / "media" / "stick" / kClientFolder; }
  fs::path exported() const { return t_.temp.path() / "Экспорт"; }

  struct Refusal {
    std::string text;  // what the page was told
    std::string log;   // what the program's log holds
  };
  // Runs `name` with `payload`, which must be refused.
  Refusal refused(const std::string& name, Json payload) {
    ::testing::internal::CaptureStderr();
    Result<Json> reply = runner_.call(name, std::move(payload));
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(reply.has_value()) << name << " was answered";
    return {reply ? std::string() : reply.error().text, std::move(log)};
  }

  TestApp t_;
  FakeOpener opener_;
  FolderGrants grants_;
  CommandRunner runner_{t_.app};
};

TEST_F(RefusalLog, RefusedCommandsNameNoClientAndKeepTheSystemsWords) {
  const fs::path her_folder = clients() / kClientFolder;
  const fs::path her_scan = her_folder / kScan;  // neither is there (yet)
  const std::string gone = "No such file or directory (os error 2)";
  const std::string gone_for_broker = os_cause_text(ENOENT);
  // A scan the card listed, and one the broker picked from the stick, both gone since.
  const std::string listed_scan = issue_token(TokenKind::import_file, her_scan, t_.clock);
  const std::string picked_scan = issue_token(TokenKind::import_file, stick() / kScan, t_.clock);
  // Not a backup at all, and one that is no longer there.
  write_file(stick() / "Петрова 4512 654321.db", "not a database");
  const std::string bad_backup =
      issue_token(TokenKind::restore, stick() / "Петрова 4512 654321.db", t_.clock);
  const std::string gone_backup =
      issue_token(TokenKind::restore, stick() / "Петрова копия.db", t_.clock);
  const std::string export_id = grants_.grant(exported());
  fs::create_directories(exported() / "Клиенты_Петрова" / "анкета паспорт 4512 654321.html");

  const struct {
    std::string command;
    Json payload;
    std::string text;    // what the page reads
    std::string logged;  // what its log line begins with
  } cases[] = {
      {"open_in_explorer",
       {{"path", her_scan.string()}},
       "путь недоступен: " + gone_for_broker,
       fmt::format("vellumark: open_in_explorer refused: resolve {}/…: {} — the page reads: "
                   "путь недоступен: {}\n",
                   clients().string(), gone, gone_for_broker)},
      {"list_client_folder",
       {{"dir", her_folder.string()}},
       "путь недоступен: " + gone_for_broker,
       fmt::format("vellumark: list_client_folder refused: resolve {}/…: {} — the page reads: "
                   "путь недоступен: {}\n",
                   clients().string(), gone, gone_for_broker)},
      {"import_and_ocr",
       {{"input", {{"client_id", "c1"}, {"source_token", listed_scan}, {"document_id", nullptr}}}},
       "файл не найден — выберите его заново",
       fmt::format("vellumark: import_and_ocr refused: open {}/…: {} — the page reads: файл не "
                   "найден — выберите его заново\n",
                   clients().string(), gone)},
      {"import_and_ocr",
       {{"input", {{"client_id", "c1"}, {"source_token", picked_scan}, {"document_id", nullptr}}}},
       "файл не найден — выберите его заново",
       fmt::format("vellumark: import_and_ocr refused: open …: {} — the page reads: файл не "
                   "найден — выберите его заново\n",
                   gone)},
      // What a restore finds wrong with the file is its own to say; the file is "…".
      {"restore_database",
       {{"input", {{"source_token", bad_backup}}}},
       "проверка базы не выполнена: файл не является базой данных или повреждён",
       fmt::format("vellumark: restore_database refused: restore … over {}: ",
                   t_.database().string())},
      {"restore_database",
       {{"input", {{"source_token", gone_backup}}}},
       "резервная копия базы не найдена",
       fmt::format("vellumark: restore_database refused: restore … over {}: resolve …: {} — the "
                   "page reads: резервная копия базы не найдена\n",
                   t_.database().string(), gone)},
      {"write_export_file",
       {{"folderId", export_id},
        {"path", {"Клиенты_Петровой", "анкета паспорт 4512 654321.html"}},
        {"content", "<p>Петрова Анна Сергеевна, паспорт 4512 654321</p>"}},
       "папка не найдена: Клиенты_Петровой",
       fmt::format("vellumark: write_export_file refused: open folder {}/…: {} — the page reads: "
                   "папка не найдена: …\n",
                   exported().string(), gone)},
      {"write_export_file",
       {{"folderId", export_id},
        {"path", {"Клиенты_Петрова", "анкета паспорт 4512 654321.html"}},
        {"content", "x"}},
       "на месте файла папка: анкета паспорт 4512 654321.html",
       "vellumark: write_export_file refused: на месте файла папка: … — the page reads: на месте "
       "файла папка: …\n"},
      // A refused link is named by its scheme alone: a mail link's text, a number, a name never.
      {"open_external_url",
       {{"url", "mailto:petrova@example.ru?attach=" + her_scan.string()}},
       fmt::format("ссылка отклонена (разрешены https, mailto, sms, tel): {}",
                   truncate_chars("mailto:petrova@example.ru?attach=" + her_scan.string(), 60)),
       "vellumark: open_external_url refused: refuse a mailto link … — the page reads: ссылка "
       "отклонена (разрешены https, mailto, sms, tel): …\n"},
      {"open_external_url",
       {{"url", "mailto:petrova@example.ru?body=Паспорт 4512 654321"}},
       "ссылка отклонена (разрешены https, mailto, sms, tel): "
       "mailto:petrova@example.ru?body=Паспорт "
       "4512 654321",
       "vellumark: open_external_url refused: refuse a mailto link … — the page reads: ссылка "
       "отклонена (разрешены https, mailto, sms, tel): …\n"},
      {"open_external_url",
       {{"url", "https://bank.example@evil.example/Петрова?id=4512654321"}},
       "ссылка отклонена (разрешены https, mailto, sms, tel): "
       "https://bank.example@evil.example/Петрова?id=4512654321",
       "vellumark: open_external_url refused: refuse a https link … — the page reads: ссылка "
       "отклонена (разрешены https, mailto, sms, tel): …\n"},
      {"open_external_url",
       {{"url", "Петрова Анна 4512 654321"}},
       "ссылка отклонена (разрешены https, mailto, sms, tel): Петрова Анна 4512 654321",
       "vellumark: open_external_url refused: refuse a link without a scheme … — the page reads: "
       "ссылка отклонена (разрешены https, mailto, sms, tel): …\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + dump_compact(c.payload));
    const Refusal refusal = refused(c.command, c.payload);
    EXPECT_EQ(refusal.text, c.text);
    EXPECT_TRUE(one_line_naming_no_client(refusal.log));
    EXPECT_TRUE(refusal.log.starts_with(c.logged)) << refusal.log;
  }
  EXPECT_EQ(opener_.calls(), std::vector<FakeOpener::Call>{});
}

// The update check, the pack sync and the installer's download name the address they fetched as
// far as it says where the request went, as the HTTP library reads it: an address typed with a
// login and password (one holding "?" or "#" too, or without a scheme), or with a query or
// fragment naming the client, leaves none of them in the log nor in what the page reads, and an
// endless address leaves a line of the log of a few hundred characters.
TEST_F(RefusalLog, AddressesAreLoggedWithoutLoginPasswordQueryOrFragment) {
  // Nothing listens on port 1: every request is refused by the machine itself.
  const std::string secret = "anna:secret-654321@";
  const std::string query = "?client=Петрова_Анна&phone=79120001122#Сергеевна";
  const std::string sha256(64, '0');
  const std::string endless(100'000, 'p');
  const struct {
    std::string command;
    Json payload;
    std::string logged;  // what its log line begins with
  } cases[] = {
      {"check_for_update",
       {{"currentVersion", "0.2.10"},
        {"manifestUrl", "https://anna:se?cret-654321@127.0.0.1:1/update-manifest.json" + query}},
       "vellumark: check_for_update refused: check for an update: GET …: "},
      {"check_for_update",
       {{"currentVersion", "0.2.10"},
        {"manifestUrl", "https://anna:se#cret-654321@127.0.0.1:1/update-manifest.json"}},
       "vellumark: check_for_update refused: check for an update: GET …: "},
      {"sync_bankpacks",
       {{"known", Json::object()}, {"indexUrl", secret + "127.0.0.1:1/index.signed.json" + query}},
       "vellumark: sync_bankpacks refused: GET http://127.0.0.1:1/index.signed.json: "},
      {"check_for_update",
       {{"currentVersion", "0.2.10"}, {"manifestUrl", "https://127.0.0.1:1/" + endless + query}},
       "vellumark: check_for_update refused: check for an update: GET https://127.0.0.1:1/" +
           std::string(kLongestLoggedAddress - 21, 'p') + "…: "},
      {"check_for_update",
       {{"currentVersion", "0.2.10"},
        {"manifestUrl", "https://" + secret + "127.0.0.1:1/promo/update-manifest.json" + query}},
       "vellumark: check_for_update refused: check for an update: GET "
       "https://127.0.0.1:1/promo/update-manifest.json: "},
      {"sync_bankpacks",
       {{"known", Json::object()},
        {"indexUrl", "https://" + secret + "127.0.0.1:1/promo/bankpack/index.signed.json" + query}},
       "vellumark: sync_bankpacks refused: GET "
       "https://127.0.0.1:1/promo/bankpack/index.signed.json: "},
      {"download_update",
       {{"manifest",
         {{"version", "9.0.0"},
          {"url", "https://" + secret + "127.0.0.1:1/setup.run" + query},
          {"sha256", sha256},
          {"signature", "x"}}}},
       "vellumark: download_update refused: GET https://127.0.0.1:1/setup.run: "},
      {"download_update",
       {{"manifest",
         {{"version", "9.0.0"},
          {"url", "http://" + secret + "127.0.0.1:1/setup.run" + query},
          {"sha256", sha256},
          {"signature", "x"}}}},
       "vellumark: download_update refused: манифест: адрес установщика не https: "
       "http://127.0.0.1:1/setup.run — the page reads: манифест: адрес установщика не https: "
       "http://127.0.0.1:1/setup.run\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + dump_compact(c.payload));
    const Refusal refusal = refused(c.command, c.payload);
    EXPECT_TRUE(one_line_naming_no_client(refusal.log));
    EXPECT_TRUE(refusal.log.starts_with(c.logged)) << refusal.log.substr(0, 400);
    EXPECT_LT(refusal.log.size(), 1000u);
    for (const char* hidden : {"anna", "cret", "79120001122", "client=", "#"}) {
      EXPECT_EQ(refusal.log.find(hidden), std::string::npos) << hidden << " in " << refusal.log;
      EXPECT_EQ(refusal.text.find(hidden), std::string::npos) << hidden << " in " << refusal.text;
    }
  }
}

// A document kept unrecognised has its line in the log with what Tesseract said about the file,
// which quotes its path; and a Tesseract that fails having printed only what it read of the
// passport leaves the log nothing of that text.
TEST_F(RefusalLog, ADocumentKeptUnrecognisedIsLoggedWithoutItsPathOrText) {
  ASSERT_TRUE(runner_.call("create_client", {{"input", {{"id", "c1"}}}}));
  const fs::path bin = t_.temp.path() / "bin";
  std::map<std::string, std::string> variables = {{"PATH", "/usr/bin:/bin"},
                                                  {"TESSERACT_PATH", (bin / "tesseract").string()}};
  t_.app.env = [&variables](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
  const fs::path scan = clients() / kClientFolder / kScan;
  fs::create_directories(scan.parent_path());
  test_support::write_jpeg(scan, 8, 8, test_support::white_rows(8));

  const struct {
    const char* tesseract;
    std::string said;  // how the log line ends
  } cases[] = {
      {"echo 'Петрова Анна Сергеевна 4512 654321'; echo \"Error in pixRead: cannot read $1\" >&2; "
       "exit 1",
       "Error in pixRead: cannot read …"},
      {"echo 'Паспорт 4512 654321 Петрова Анна Сергеевна'; exit 1",
       "it printed 69 bytes of recognised text and no error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tesseract);
    test_support::write_fake_program(bin, "tesseract", c.tesseract);
    ::testing::internal::CaptureStderr();
    Result<Json> reply = runner_.call(
        "import_and_ocr", {{"input",
                            {{"client_id", "c1"},
                             {"source_token", issue_token(TokenKind::import_file, scan, t_.clock)},
                             {"document_id", nullptr}}}});
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ((*reply)["document"]["ocr_status"], "failed");
    EXPECT_TRUE(one_line_naming_no_client(log));
    EXPECT_TRUE(log.starts_with(fmt::format(
        "vellumark: document {} is kept unrecognised: recognise "
        "{}/…: run ",
        (*reply)["document"]["id"].get<std::string>(), (t_.data() / "documents").string())))
        << log;
    EXPECT_TRUE(log.ends_with(c.said + "\n")) << log;
  }
}

}  // namespace
}  // namespace vellumark
