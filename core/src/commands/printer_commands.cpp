/*
 * Answers the printer commands through the application context's printer services. Listing
 * printers and switching the user's default call app.printers and reply at once. Printing the page
 * goes through app.page_printing and replies through the completion only when the print callback
 * fires. The printer preselected in the print dialog is read from the settings file on every
 * print, never kept between prints.
 */
#include "commands/printer_commands.h"

#include "app/app_context.h"
#include "app/app_storage.h"
#include "desktop/printers.h"
#include "json/records_json.h"
#include "storage/setting_keys.h"
#include "storage/settings.h"

namespace vellumark {

namespace {
constexpr std::string_view kNoPrinterService = "служба печати недоступна";

// The printer the broker chose in the settings; empty when none is chosen or the settings
// cannot be read (the dialog then opens on its own choice).
std::string chosen_printer(const AppContext& app) {
  // A data folder that cannot be found gives the empty name instead of a failure, so the print
  // still goes ahead.
  Result<std::filesystem::path> folder = app_data_folder(app);
  if (!folder) return {};
  SettingsMap settings = load_settings(*folder);
  auto found = settings.find(std::string(setting_key::printer));
  return found == settings.end() ? std::string() : found->second;
}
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
  // The name is read before the service is checked, so a missing argument is reported even where
  // printing is unavailable.
  if (app.printers == nullptr) return fail(std::string(kNoPrinterService));
  Result<std::optional<std::string>> previous = app.printers->set_default_printer(*name);
  if (!previous) return fail(previous.error());
  // An empty optional from the service becomes null, so the page can tell "no previous default"
  // from a printer with an empty name.
  if (!previous->has_value()) return Json(nullptr);
  return Json(**previous);
}

void print_page_command(AppContext& app, const CommandArgs&, Completion done) {
  if (app.page_printing == nullptr) {
    done.finish([]() -> Result<Reply> { return fail("печать окна недоступна"); });
    return;
  }
  // done is copied into the callback because it may run after this function has returned. Only
  // PrintOutcome::printed answers true; every other outcome answers false.
  app.page_printing->print_page(chosen_printer(app), [done](Result<PrintOutcome> outcome) {
    done.finish([outcome = std::move(outcome)]() -> Result<Reply> {
      if (!outcome) return fail(outcome.error());
      return Json(*outcome == PrintOutcome::printed);
    });
  });
}

}  // namespace vellumark
