#pragma once
// A private CUPS server for one test: cupsd on a free loopback port with two queues,
// "Office_Laser" (the server's default) and "Archive_PDF", whose jobs land as files in a capture
// folder. Started by the script tests/cups/cups-test-server, stopped with the fixture.
//
// apply_environment() points this process at the server: CUPS_SERVER, a private HOME (the
// user's lpoptions live there) and CUPS_SERVERROOT (the configuration folder). libcups reads
// them once per thread, so talk to the server from a thread started after the call (the
// dispatcher's worker of a new CommandRunner is one).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "base/temp_dir.h"
#include "commands/run_program.h"

namespace vellumark::test_support {

class CupsServer {
 public:
  CupsServer() : folder_("cups-test") {
    // cupsd started by root runs the capture back end in the folder's tree as another user.
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_read |
                                                     std::filesystem::perms::others_exec);
    const ProgramRun run = run_program({VELLUMARK_CUPS_TEST_SERVER, "start", folder_.path()});
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos) env_[line.substr(0, equals)] = line.substr(equals + 1);
    }
    started_ = run.exit_code == 0 && env_.count("CUPS_SERVER") == 1;
  }
  ~CupsServer() { run_program({VELLUMARK_CUPS_TEST_SERVER, "stop", folder_.path()}); }
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // False when cupsd could not be started; the test should fail with that.
  bool started() const { return started_; }
  // Points this process, and the programs it runs, at the server.
  void apply_environment() const {
    for (const char* key : {"CUPS_SERVER", "CUPS_SERVERROOT", "HOME"}) {
      ::setenv(key, env_.at(key).c_str(), 1);
    }
  }
  std::string server() const { return env_.at("CUPS_SERVER"); }
  std::filesystem::path home() const { return env_.at("HOME"); }
  // Where each job lands as "<queue>-<job id>".
  std::filesystem::path capture() const { return env_.at("CUPS_TEST_CAPTURE"); }
  // The user's lpoptions file under the private home.
  std::filesystem::path lpoptions() const { return home() / ".cups" / "lpoptions"; }

 private:
  TempDir folder_;
  std::map<std::string, std::string> env_;
  bool started_ = false;
};

}  // namespace vellumark::test_support
