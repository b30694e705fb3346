#include "updater/installer_start.h"

#include <unistd.h>

#include <string>

#include "base/process.h"

namespace vellumark {

Result<void> LauncherStarter::start_after_exit(const std::filesystem::path& installer) {
  if (executable_.empty()) return fail("путь к программе не определён");
  ProcessRequest request;
  request.program = executable_.parent_path() / kLauncherName;
  request.args = {std::to_string(::getpid()), installer.string(), executable_.string()};
  // Not reaped here: the launcher outlives this process, which ends right after.
  Result<int> started = start_detached(request);
  if (!started) return fail(started.error());
  return {};
}

}  // namespace vellumark
