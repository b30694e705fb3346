#pragma once
// Fake outside programs for tests of the process runner and of recognition: small shell scripts
// that record their arguments, print chosen bytes, exit with a code, hang or kill themselves.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace vellumark::test_support {

// Writes an executable script `dir/name` running `body` under /bin/sh; returns its path.
inline std::filesystem::path write_fake_program(const std::filesystem::path& dir,
                                                const std::string& name, std::string_view body) {
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / name;
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "#!/bin/sh\n" << body << "\n";
  }
  ::chmod(path.c_str(), 0755);
  return path;
}

// True while a process with this id exists and has not ended (a zombie counts as ended).
inline bool process_alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace vellumark::test_support
