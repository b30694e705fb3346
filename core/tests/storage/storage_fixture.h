#pragma once
// Shared builders for tests over real files: a private temporary folder and an application
// context whose data folder lies inside the temporary folder. Commands are sent through the
// shared CommandRunner (commands/command_runner.h), which tests include where they use it.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>

#include "app/app_context.h"
#include "base/fake_clock.h"
#include "base/sha256.h"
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

// `bytes` of a database file with the page of its first table's rows (page 2) broken as a bad
// disk leaves it, by an impossible count of cells: the file still opens, and only the integrity
// check finds the fault.
inline std::string with_first_table_broken(std::string bytes) {
  bytes.replace(4096 + 3, 2, "\xFF\xFF");
  return bytes;
}

// What is at `path`, short enough for a test's output: a file's size and digest, "<not a file>"
// for something else, nullopt for nothing.
inline std::optional<std::string> bytes_at(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (!std::filesystem::exists(status)) return std::nullopt;
  if (!std::filesystem::is_regular_file(status)) return "<not a file>";
  const std::string bytes = read_file(path);
  Sha256 digest;
  digest.update(std::span<const char>(bytes));
  return fmt::format("{} bytes, SHA-256 {}", bytes.size(), digest.hex());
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

// The same, left in write-ahead-log form as a running program leaves it: client "old" in its main
// file, client "new" only in its log, the log's index beside them.
inline void build_logged_database_at_version(const std::filesystem::path& path, int version) {
  build_database_at_version(path, version);
  const std::string insert =
      "INSERT INTO clients (id, created_at, updated_at) VALUES ('{}', '1700000000', '1700000000')";
  {
    auto db = Connection::open(path);
    EXPECT_TRUE(db->exec(fmt::format(fmt::runtime(insert), "old")));
    EXPECT_TRUE(db->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    EXPECT_TRUE(db->keep_log_on_close());
    EXPECT_TRUE(db->exec(fmt::format(fmt::runtime(insert), "new")));
  }
  EXPECT_GT(std::filesystem::file_size(path.string() + "-wal"), 0u);
  EXPECT_TRUE(std::filesystem::exists(path.string() + "-shm"));
}

}  // namespace vellumark::test_support
