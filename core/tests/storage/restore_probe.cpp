// Restores a chosen copy as the program does, from a place the process cannot write, in a
// process of its own: as another, unprivileged user (when started by root; otherwise as the user
// it runs as, the test having closed the folder), or with the chosen file's folder mounted
// read-only in a mount namespace of its own. It proves its setting before the restore and says
// when it cannot make it, so that the test fails instead of passing on a folder it could write.
//
// With the mode "file-size-limit" it holds every file it writes to the given number of bytes
// instead (RLIMIT_FSIZE: a write past it fails with EFBIG), so that a restore which copied more
// of the chosen file than SQLite reads fails. With the mode "small-disk" the data folder is an
// empty disk of that many bytes of its own, so that a restore which took more of the disk than
// its copies hold runs out of room.
//
// Usage: restore_probe unwritable-folder|read-only-mount <chosen file> <data folder> [<uid>]
//        restore_probe file-size-limit|small-disk <chosen file> <data folder> <bytes>
// Prints "restored" or the restore's failure text. Exit status: 0 restored, 1 refused, 2 wrong
// usage, 3 the setting could not be made (its reason on the standard error stream).

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "base/clock.h"
#include "base/unwritable_folder.h"
#include "storage/database.h"
#include "storage/restore.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  const std::string_view mode = argv[1];
  const fs::path chosen = argv[2];
  const fs::path data = argv[3];
  const fs::path folder = chosen.parent_path();
  if (mode == "file-size-limit") {
    if (argc != 5) return 2;
    const rlim_t bytes = std::strtoull(argv[4], nullptr, 10);
    const rlimit limit{bytes, bytes};
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      std::perror("restore_probe: cannot limit the size of files");
      return vellumark::test_support::kSettingFailed;
    }
  } else if (mode == "small-disk") {
    if (argc != 5) return 2;
    if (int made = vellumark::test_support::mount_small_disk("restore_probe", data,
                                                             std::strtoull(argv[4], nullptr, 10));
        made != 0) {
      return made;
    }
  } else if (int made = vellumark::test_support::make_unwritable("restore_probe", mode, folder,
                                                                 argc == 5 ? argv[4] : nullptr);
             made != 0) {
    return made;
  }

  vellumark::SystemClock clock;
  auto restored = vellumark::restore_from_file(chosen, vellumark::database_file_in(data), clock);
  std::printf("%s", restored ? "restored" : restored.error().text.c_str());
  return restored ? 0 : 1;
}
