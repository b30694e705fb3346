#pragma once
// Shared builders for tests over real files: a private temporary folder, a clock the test sets,
// and an application context whose data folder lies inside the temporary folder.

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/app_context.h"
#include "lib/clock.h"

namespace vellumark::testing {

// A clock that shows whatever the test sets.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::int64_t now = 1700000000) : now_(now) {}
  std::int64_t now_unix_seconds() const override { return now_.load(); }
  void set(std::int64_t now) { now_.store(now); }
  void advance(std::int64_t seconds) { now_ += seconds; }

 private:
  std::atomic<std::int64_t> now_;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellumark-test-XXXXXX");
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An application context whose data folder ("data", not yet created) lies in a temporary
// folder, with a fake clock.
struct TestApp {
  TempFolder temp;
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

}  // namespace vellumark::testing
