// Runs one command through the program's dispatcher and command table, as the page does, in a
// process of its own in which a folder cannot be written (base/unwritable_folder.h): as another,
// unprivileged user, or with the folder mounted read-only; or in which a folder is an empty disk
// of its own of a given size, which the command's writes there fill up. The program's log (its
// standard error stream) is the probe's.
//
// A one-time token lives in the process that issued it, so the probe issues the ones its command
// needs: a text of the arguments that reads "restore-token:{path}" stands for a fresh token of
// kind "restore" for the file at {path}.
//
// Usage: command_probe unwritable-folder|read-only-mount <folder> <data folder> <command>
//        <arguments as JSON> [<uid>]
//        command_probe small-disk <folder> <data folder> <command> <arguments as JSON> <bytes>
// Prints the reply's JSON text or the text the page would be given. Exit status: 0 replied,
// 1 refused, 2 wrong usage, 3 the setting could not be made (its reason on the standard error
// stream).

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/clock.h"
#include "base/unwritable_folder.h"
#include "commands/command_runner.h"
#include "dispatch/file_tokens.h"

namespace {

constexpr std::string_view kRestoreToken = "restore-token:";

// `arguments` with each "restore-token:{path}" text replaced by a token for {path}.
void issue_tokens(vellumark::Json& arguments, const vellumark::Clock& clock) {
  if (arguments.is_string()) {
    const std::string text = arguments.get<std::string>();
    if (text.starts_with(kRestoreToken)) {
      arguments = vellumark::issue_token(vellumark::TokenKind::restore,
                                         text.substr(kRestoreToken.size()), clock);
    }
    return;
  }
  if (arguments.is_object() || arguments.is_array()) {
    for (auto& value : arguments) issue_tokens(value, clock);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) return 2;
  const std::string_view mode = argv[1];
  if (mode == "small-disk") {
    if (argc != 7) return 2;
    if (int made = vellumark::test_support::mount_small_disk("command_probe", argv[2],
                                                             std::strtoull(argv[6], nullptr, 10));
        made != 0) {
      return made;
    }
  } else if (int made = vellumark::test_support::make_unwritable("command_probe", mode, argv[2],
                                                                 argc == 7 ? argv[6] : nullptr);
             made != 0) {
    return made;
  }
  vellumark::SystemClock clock;
  vellumark::AppContext app;
  app.app_data_dir = argv[3];
  app.clock = &clock;
  vellumark::Json arguments = vellumark::Json::parse(argv[5]);
  issue_tokens(arguments, clock);
  vellumark::Result<vellumark::Json> answer =
      vellumark::test_support::CommandRunner(app).call(argv[4], std::move(arguments));
  std::printf("%s", answer ? answer->dump().c_str() : answer.error().text.c_str());
  return answer ? 0 : 1;
}
