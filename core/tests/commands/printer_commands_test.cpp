#include "commands/printer_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/fake_page_printing.h"
#include "commands/command_runner.h"
#include "desktop/fake_printers.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

using test_support::CommandRunner;
using test_support::TestApp;

class PrinterCommands : public ::testing::Test {
 protected:
  PrinterCommands() {
    t.app.printers = &printers;
    t.app.page_printing = &page_printing;
    printers.printers = {{"Office Laser", true}, {"Архив|PDF", false}};
  }
  std::string reply_text(const std::string& name, Json payload = Json::object()) {
    Result<Reply> reply = runner.call_text(name, std::move(payload));
    return reply ? std::string(reply->text()) : "failed: " + reply.error().text;
  }

  TestApp t;
  FakePrinters printers;
  CommandRunner runner{t.app};
  // Declared after the runner: prints a test leaves open end before the dispatcher does.
  FakePagePrinting page_printing;
};

TEST_F(PrinterCommands, ListPrintersRepliesEveryPrinterWithTheDefaultFlagged) {
  EXPECT_EQ(reply_text("list_printers"), R"([{"name":"Office Laser","is_default":true},)"
                                         R"({"name":"Архив|PDF","is_default":false}])");
  printers.printers.clear();
  EXPECT_EQ(reply_text("list_printers"), "[]");
  printers.failure = "не удалось получить список принтеров: сервер недоступен";
  EXPECT_EQ(reply_text("list_printers"),
            "failed: не удалось получить список принтеров: сервер недоступен");
}

TEST_F(PrinterCommands, SetDefaultPrinterRepliesThePreviousDefaultOrNull) {
  const struct {
    Json payload;
    std::string reply;
  } cases[] = {
      {{{"name", "Архив|PDF"}}, R"("Office Laser")"},
      // The name reaches the service exactly as sent: padded, it names no printer.
      {{{"name", " Office Laser "}}, R"("Архив|PDF")"},
      {{{"name", "Office Laser"}}, R"("Архив|PDF")"},
      {{{"name", 5}},
       "failed: invalid args `name` for command `set_default_printer_cmd`: invalid type: "
       "integer `5`, expected a string"},
      {Json::object(),
       "failed: invalid args `name` for command `set_default_printer_cmd`: command "
       "set_default_printer_cmd missing required key name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(dump_compact(c.payload));
    EXPECT_EQ(reply_text("set_default_printer_cmd", c.payload), c.reply);
  }
  // A refused argument never reaches the service.
  EXPECT_EQ(printers.switched_to,
            (std::vector<std::string>{"Архив|PDF", " Office Laser ", "Office Laser"}));

  for (PrinterInfo& p : printers.printers) p.is_default = false;
  EXPECT_EQ(reply_text("set_default_printer_cmd", {{"name", "Nope"}}), "null");
  printers.failure = "не удалось сменить принтер по умолчанию: Permission denied";
  EXPECT_EQ(reply_text("set_default_printer_cmd", {{"name", "Office Laser"}}),
            "failed: не удалось сменить принтер по умолчанию: Permission denied");
}

TEST_F(PrinterCommands, WithoutAPrinterServiceBothCommandsSaySo) {
  t.app.printers = nullptr;
  EXPECT_EQ(reply_text("list_printers"), "failed: служба печати недоступна");
  EXPECT_EQ(reply_text("set_default_printer_cmd", {{"name", "A"}}),
            "failed: служба печати недоступна");
}

// The page's print: the window's dialog opens with the printer chosen in the settings, and the
// command answers only when the print has ended, whichever way it ended.
TEST_F(PrinterCommands, PrintPageAnswersOnlyOnceThePrintHasEnded) {
  EXPECT_EQ(reply_text("print_page"), "true");
  std::filesystem::create_directories(t.data());
  ASSERT_TRUE(runner.call("set_setting", {{"key", "printer"}, {"value", "Архив|PDF"}}));
  page_printing.answer = PrintOutcome::cancelled;
  EXPECT_EQ(reply_text("print_page"), "false");
  page_printing.answer = fail("печать не удалась: Printer not found");
  EXPECT_EQ(reply_text("print_page"), "failed: печать не удалась: Printer not found");
  EXPECT_EQ(page_printing.printers(), (std::vector<std::string>{"", "Архив|PDF", "Архив|PDF"}));

  page_printing.hold = true;
  auto reply = runner.start("print_page");
  for (int i = 0; i < 1000 && page_printing.open_count() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(page_printing.open_count(), 1u);
  EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
      << "answered while the dialog is open";
  page_printing.end_open(PrintOutcome::printed);
  EXPECT_EQ(reply.get(), Json(true));

  t.app.page_printing = nullptr;
  EXPECT_EQ(reply_text("print_page"), "failed: печать окна недоступна");
}

}  // namespace
}  // namespace vellumark
