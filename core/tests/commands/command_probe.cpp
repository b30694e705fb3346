// Runs one command through the program's dispatcher and command table, as the page does, in a
// process of its own in which a folder cannot be written (base/unwritable_folder.h): as another,
// unprivileged user, or with the folder mounted read-only. The program's log (its standard error
// stream) is the probe's.
//
// Usage: command_probe unwritable-folder|read-only-mount <folder> <data folder> <command>
//        <arguments as JSON> [<uid>]
// Prints the reply's JSON text or the text the page would be given. Exit status: 0 replied,
// 1 refused, 2 wrong usage, 3 the setting could not be made (its reason on the standard error
// stream).

#include <cstdio>
#include <string_view>

#include "base/clock.h"
#include "base/unwritable_folder.h"
#include "commands/command_runner.h"

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) return 2;
  if (int made = vellumark::test_support::make_unwritable("command_probe", argv[1], argv[2],
                                                          argc == 7 ? argv[6] : nullptr);
      made != 0) {
    return made;
  }
  vellumark::SystemClock clock;
  vellumark::AppContext app;
  app.app_data_dir = argv[3];
  app.clock = &clock;
  vellumark::Result<vellumark::Json> answer =
      vellumark::test_support::CommandRunner(app).call(argv[4], vellumark::Json::parse(argv[5]));
  std::printf("%s", answer ? answer->dump().c_str() : answer.error().text.c_str());
  return answer ? 0 : 1;
}
