/*
 * Runs the printer commands list_printers and set_default_printer_cmd through CommandRunner
 * against a private cupsd started by CupsServer. Each test checks the command replies against what
 * other programs see: `lpstat -d` for this user, `lpstat -d` for a user without lpoptions, and the
 * user's lpoptions file. The fixture must apply the server's environment before it builds the
 * runner, so that the runner's worker thread reads the CUPS settings after they are set. The last
 * test needs no cupsd: it points CUPS at a dead port and checks that both commands fail without
 * writing anything.
 */
#include "desktop/cups_printers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/failure_checks.h"
#include "commands/command_runner.h"
#include "desktop/cups_server.h"
#include "formwriter/pdf_checks.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using test_support::CommandRunner;
using test_support::CupsServer;
using test_support::read_file;
using test_support::run_program;
using test_support::TestApp;

// The printer commands against a real CUPS server, through the program's dispatcher.
class CupsPrinterCommands : public ::testing::Test {
 protected:
  // Fails the test when cupsd did not start. The environment goes in before the CommandRunner is
  // made because libcups reads it once per thread, and the runner's worker must start afterwards
  // to see it.
  void SetUp() override {
    ASSERT_TRUE(server.started()) << "cupsd did not start";
    server.apply_environment();
    // Plugs the real CUPS-backed service into the app, so the commands below reach cupsd.
    t.app.printers = &printers;
    runner = std::make_unique<CommandRunner>(t.app);
  }
  // A failed call is recorded as a test failure with its error text, and the reply becomes the
  // string "<failed>", so any later comparison fails instead of reading an empty Result.
  Json ok(const std::string& name, Json payload = Json::object()) {
    Result<Json> reply = runner->call(name, std::move(payload));
    EXPECT_TRUE(reply) << name << ": " << reply.error();
    return reply.value_or(Json("<failed>"));
  }
  // The tests below show the reply is the printer that was the default before the switch, or null
  // when the server has no queues.
  Json set_default(const std::string& name) {
    return ok("set_default_printer_cmd", {{"name", name}});
  }
  // What every other program of this user prints on: `lpstat -d`.
  std::string user_default() { return run_program({"lpstat", "-d"}).out; }
  // The server's own default, as a user without lpoptions sees it.
  std::string server_default() {
    // HOME is pointed at a folder under the private home that holds no .cups, so lpstat finds no
    // user lpoptions and reports the server's own default.
    return run_program({"env", "HOME=" + (server.home() / "nobody").string(), "lpstat", "-d"}).out;
  }

  // Declared first, so cupsd is started before the other members and stopped last, after the
  // runner is gone.
  CupsServer server;
  TestApp t;
  CupsPrinters printers;
  std::unique_ptr<CommandRunner> runner;
};

// Whole lists are compared, so the order and every field of each entry must match.
const Json kServerDefault = Json::parse(
    R"([{"name":"Archive_PDF","is_default":false},{"name":"Office_Laser","is_default":true}])");
const Json kArchiveDefault = Json::parse(
    R"([{"name":"Archive_PDF","is_default":true},{"name":"Office_Laser","is_default":false}])");

TEST_F(CupsPrinterCommands, TheSwitchChangesThisUsersDefaultOnlyAndRestoringLeavesNoPin) {
  EXPECT_EQ(ok("list_printers"), kServerDefault);

  // The reply names the default before the switch.
  EXPECT_EQ(set_default("Archive_PDF"), Json("Office_Laser"));
  EXPECT_EQ(ok("list_printers"), kArchiveDefault);
  EXPECT_EQ(user_default(), "system default destination: Archive_PDF\n");
  EXPECT_EQ(server_default(), "system default destination: Office_Laser\n");
  // The user's choice is kept as a "Default" line in the private lpoptions.
  EXPECT_NE(read_file(server.lpoptions()).find("Default Archive_PDF"), std::string::npos);

  // Back to the server's default: the user's entry goes instead of naming Office_Laser.
  EXPECT_EQ(set_default("Office_Laser"), Json("Archive_PDF"));
  EXPECT_EQ(ok("list_printers"), kServerDefault);
  // Going back to the server's default must remove the line, not write "Default Office_Laser".
  EXPECT_EQ(read_file(server.lpoptions()).find("Default"), std::string::npos)
      << read_file(server.lpoptions());
  // So a later change of the server's default reaches this user.
  ASSERT_EQ(run_program({"lpadmin", "-d", "Archive_PDF"}).exit_code, 0);
  // With no user entry, the server's new default shows through to this user at once.
  EXPECT_EQ(user_default(), "system default destination: Archive_PDF\n");
}

TEST_F(CupsPrinterCommands, AnUnknownNameChangesNothing) {
  // Choosing the printer that is already the server's default writes no entry; lpoptions may not
  // exist at all.
  EXPECT_EQ(set_default("Office_Laser"), Json("Office_Laser"));
  EXPECT_FALSE(fs::exists(server.lpoptions()) &&
               read_file(server.lpoptions()).find("Default") != std::string::npos);
  EXPECT_EQ(set_default("Archive_PDF"), Json("Office_Laser"));
  const std::string before = read_file(server.lpoptions());
  // Each name differs from a queue only by case, a leading blank, a suffix or emptiness. The reply
  // is still the current default and lpoptions stays byte for byte as before.
  for (const char* name : {"Nope", "archive_pdf", " Archive_PDF", "Archive_PDF/copy", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(set_default(name), Json("Archive_PDF"));
    EXPECT_EQ(read_file(server.lpoptions()), before);
  }
  EXPECT_EQ(ok("list_printers"), kArchiveDefault);
}

TEST_F(CupsPrinterCommands, AJobWithoutAChosenQueueGoesToTheSwitchedPrinter) {
  const Json request = {{"input",
                         {{"client_id", "c-1"},
                          {"bank_id", "tkb"},
                          {"bank_name", "ТКБ"},
                          {"form_note", "редакция: 11.11"},
                          {"sections",
                           {{{"title", "Сведения о заявителе"},
                             {"rows", {{{"label", "ФИО"}, {"value", "Лебедев Павел Ильич"}}}}}}}}}};
  // The reply is the path of the generated PDF, which `lp` prints below.
  const std::string pdf = ok("generate_client_pdf", request).get<std::string>();
  set_default("Archive_PDF");
  // `lp` without a queue prints on this user's default, as the print dialog preselects it.
  ASSERT_EQ(run_program({"lp", pdf}).exit_code, 0);
  // Captured jobs are named "<queue>-<job id>"; on this fresh server the first job has id 1.
  const fs::path arrived = server.capture() / "Archive_PDF-1";
  // CUPS delivers jobs in the background, so this waits up to 100 × 100 ms = 10 s for the file.
  for (int i = 0; i < 100 && !fs::exists(arrived); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(fs::exists(arrived));
  EXPECT_TRUE(read_file(arrived).starts_with("%PDF-"));
  EXPECT_TRUE(test_support::in_order(test_support::pdf_text(arrived),
                                     {"ТКБ", "Анкета заёмщика", "ФИО", "Лебедев Павел Ильич"}));
  // Exactly one capture file: the job did not also reach Office_Laser.
  EXPECT_EQ(std::distance(fs::directory_iterator(server.capture()), fs::directory_iterator()), 1);
}

TEST_F(CupsPrinterCommands, AServerWithoutQueuesListsNothingAndSwitchesNothing) {
  for (const char* queue : {"Office_Laser", "Archive_PDF"}) {
    ASSERT_EQ(run_program({"lpadmin", "-x", queue}).exit_code, 0);
  }
  EXPECT_EQ(ok("list_printers"), Json::array());
  // Null means no previous default, and with no queues nothing is written.
  EXPECT_EQ(set_default("Office_Laser"), Json(nullptr));
  EXPECT_FALSE(fs::exists(server.lpoptions()));
}

// No fixture here: CUPS_SERVER names a loopback port where nothing listens, and HOME is an empty
// temp folder.
TEST(CupsPrinters, AServerThatDoesNotAnswerIsAFailureThatChangesNothing) {
  TempDir home;
  // Port 1 on loopback: nobody listens there.
  ::setenv("CUPS_SERVER", "127.0.0.1:1", 1);
  ::setenv("HOME", home.path().c_str(), 1);
  TestApp t;
  CupsPrinters printers;
  t.app.printers = &printers;
  CommandRunner runner(t.app);
  // Both commands fail the same way; the trail shows the switch also fails at the listing step.
  for (const auto& [name, payload] : {std::pair<std::string, Json>{"list_printers", {}},
                                      {"set_default_printer_cmd", {{"name", "Office_Laser"}}}}) {
    const Result<Json> reply = runner.call(name, payload);
    ASSERT_FALSE(reply) << name;
    EXPECT_EQ(reply.error().text,
              "не удалось получить список принтеров: служба печати CUPS не отвечает: она не "
              "установлена или не запущена — установите CUPS (пакет cups) или запустите службу "
              "печати и откройте страницу снова");
    // The user-facing text holds no English words; the socket error and the server address go only
    // into the trail.
    EXPECT_EQ(english_words(reply.error().text), std::vector<std::string>{}) << reply.error();
    // The socket's own words stay in the log, with the server that was asked.
    EXPECT_TRUE(
        reply.error().trail.starts_with("list the printers on the CUPS server 127.0.0.1:1: "))
        << reply.error();
  }
  // The failure wrote nothing, not even lpoptions, into the private home.
  EXPECT_TRUE(fs::is_empty(home.path()));
}

}  // namespace
}  // namespace vellumark
