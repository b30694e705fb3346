#pragma once
// Shared builders for tests over real files: a private temporary folder and an application
// context whose data folder lies inside the temporary folder. Commands are sent through the
// shared CommandRunner (lib/command_runner.h).

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fake_clock.h"
#include "base/temp_dir.h"
#include "lib/app_context.h"
#include "lib/command_runner.h"

namespace vellumark::test_support {

// An application context whose data folder ("data", not yet created) lies in a temporary
// folder, with a fake clock.
struct TestApp {
  TempDir temp;
  FakeClock clock;
  AppContext app;
  TestApp() {
    app.app_data_dir = temp.path() / "data";
    app.local_data_dir = temp.path() / "state";
    app.clock = &clock;
  }
  std::filesystem::path data() const { return app.app_data_dir; }
  std::filesystem::path database() const { return app.app_data_dir / "vellumark.db"; }
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Keeps every file descriptor of the process taken while it lives, as a system out of
// descriptors would: every open fails with EMFILE.
class DescriptorsExhausted {
 public:
  DescriptorsExhausted() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
  }
  ~DescriptorsExhausted() {
    for (int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  DescriptorsExhausted(const DescriptorsExhausted&) = delete;
  DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

}  // namespace vellumark::test_support
