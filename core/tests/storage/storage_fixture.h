#pragma once
// Shared builders for tests over real files: a private temporary folder and an application
// context whose data folder lies inside the temporary folder. Commands are sent through the
// shared CommandRunner (commands/command_runner.h), which tests include where they use it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/app_context.h"
#include "base/fake_clock.h"
#include "base/temp_dir.h"
#include "storage/database.h"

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

// The names of the entries directly in `folder`; none when the folder does not exist.
inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A database file at schema `version`, made in write-ahead-log mode with the program's own earlier
// steps, as an older program release left it.
inline void build_database_at_version(const std::filesystem::path& path, int version) {
  std::filesystem::create_directories(path.parent_path());
  auto db = Connection::open(path);
  ASSERT_TRUE(db.has_value());
  ASSERT_TRUE(db->exec("PRAGMA journal_mode = 'WAL'").has_value());
  for (int step = 1; step <= version; ++step) {
    ASSERT_TRUE(db->exec(kSchemaSteps[step - 1]).has_value());
  }
  ASSERT_TRUE(db->exec("PRAGMA user_version = " + std::to_string(version)).has_value());
}

}  // namespace vellumark::test_support
