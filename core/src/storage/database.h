#pragma once
// The database file `vellumark.db` in the application-data folder: where it is, how a connection
// is opened and configured, and the schema steps that every opening applies.
//
// There is no long-lived connection: each database command opens the file with open_storage()
// (lib/app_storage.h), does its work and lets the connection close when it returns.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "storage/connection.h"

namespace vellumark {

// The schema version that every opening brings a database up to.
inline constexpr std::int32_t kSchemaVersion = 3;

// The texts of the schema steps; step n (from 1) brings a database to version n.
extern const std::array<std::string_view, kSchemaVersion> kSchemaSteps;

// `vellumark.db` in the application-data folder `app_data_dir`. Nothing is created.
std::filesystem::path database_file_in(const std::filesystem::path& app_data_dir);

// Opens `path` as the program's database: creates missing folders (0700), removes temporary
// copies that a killed backup or restore left (remove_stale_temporaries), opens or creates the
// file, busy timeout 5 s, write-ahead logging, foreign keys on, then runs every schema step the
// file lacks, each in its own transaction. A version newer than known is left as it is.
// Failure: the file-system or SQLite message; steps committed before a failure stay.
Result<Connection> open_and_migrate(const std::filesystem::path& path);

// The database's user_version as a signed 32-bit integer.
Result<std::int32_t> read_schema_version(Connection& connection);

}  // namespace vellumark
