#include "commands/printer_commands.h"

#include "app/app_context.h"
#include "desktop/printers.h"
#include "json/records_json.h"

namespace vellumark {

namespace {
constexpr std::string_view kNoPrinterService = "служба печати недоступна";
}  // namespace

Result<Reply> list_printers_command(AppContext& app, const CommandArgs&) {
  if (app.printers == nullptr) return fail(std::string(kNoPrinterService));
  Result<std::vector<PrinterInfo>> printers = app.printers->query_printers();
  if (!printers) return fail(printers.error());
  return to_json(*printers);
}

Result<Reply> set_default_printer_command(AppContext& app, const CommandArgs& args) {
  Result<std::string> name = args.text("name");
  if (!name) return fail(name.error());
  if (app.printers == nullptr) return fail(std::string(kNoPrinterService));
  Result<std::optional<std::string>> previous = app.printers->set_default_printer(*name);
  if (!previous) return fail(previous.error());
  if (!previous->has_value()) return Json(nullptr);
  return Json(**previous);
}

}  // namespace vellumark
