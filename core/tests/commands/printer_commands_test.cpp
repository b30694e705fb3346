#include "commands/printer_commands.h"

#include <gtest/gtest.h>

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
    printers.printers = {{"Office Laser", true}, {"Архив|PDF", false}};
  }
  std::string reply_text(const std::string& name, Json payload = Json::object()) {
    Result<Reply> reply = runner.call_text(name, std::move(payload));
    return reply ? std::string(reply->text()) : "failed: " + reply.error();
  }

  TestApp t;
  FakePrinters printers;
  CommandRunner runner{t.app};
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

}  // namespace
}  // namespace vellumark
