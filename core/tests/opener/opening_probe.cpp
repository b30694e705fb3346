// Runs one opening request with the program's real opener, as the window would, and prints its
// answer: "ok" or "error" and the message on the next line. The opening tests start it in a
// prepared environment (a private session bus, handlers in the XDG folders).
//
// Usage: opening_probe open_in_explorer|open_external_url <argument>
//        opening_probe open_local_file <path>

#include <cstdio>
#include <string>

#include "app/app_context.h"
#include "app/app_folders.h"
#include "app/folder_privacy.h"
#include "base/clock.h"
#include "commands/command_runner.h"
#include "desktop/gio_opener.h"
#include "desktop/opening.h"
#include "storage/storage_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: opening_probe <command> <argument>\n");
    return 2;
  }
  const std::string what = argv[1];
  const std::string argument = argv[2];
  // As the program keeps it: its own files private, the programs it starts with the user's mask.
  vellumark::GioOpener opener(vellumark::make_new_files_private());
  vellumark::Result<void> result;
  if (what == "open_local_file") {
    result = vellumark::open_local_file(opener, argument);
  } else {
    const vellumark::AppFolders folders = vellumark::app_folders();
    vellumark::SystemClock clock;
    vellumark::AppContext app;
    app.app_data_dir = folders.app_data_dir;
    app.local_data_dir = folders.local_data_dir;
    app.clock = &clock;
    app.opener = &opener;
    vellumark::test_support::CommandRunner runner(app);
    const char* key = what == "open_in_explorer" ? "path" : "url";
    vellumark::Result<vellumark::Json> reply = runner.call(what, {{key, argument}});
    if (reply && !reply->is_null()) {
      result = vellumark::fail("unexpected reply " + reply->dump());
    } else if (!reply) {
      result = vellumark::fail(reply.error());
    }
  }
  if (result) {
    std::printf("ok\n");
  } else {
    std::printf("error\n%s", result.error().text.c_str());
  }
  return 0;
}
