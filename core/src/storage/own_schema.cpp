#include "storage/own_schema.h"

#include <fmt/format.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "base/log_names.h"
#include "base/text.h"
#include "base/utf8.h"
#include "storage/database.h"
#include "storage/database_layout.h"

namespace vellumark {

namespace {

// What identifies an entry of sqlite_schema: its kind ("table", "index", "view" or "trigger") and
// its name. SQLite keeps trigger names apart from table and index names, so a trigger may share
// a table's name: the name alone identifies nothing.
struct SchemaKey {
  std::string type;
  std::string name;
  auto operator<=>(const SchemaKey&) const = default;
};

// The rest of an entry, compared whole.
struct SchemaEntry {
  std::string table;               // tbl_name: the table it belongs to
  std::optional<std::string> sql;  // the statement that made it; none for SQLite's own indexes
  bool operator==(const SchemaEntry&) const = default;
};

// Every entry by kind and name, and the first key of the file that it holds twice.
struct Schema {
  std::map<SchemaKey, SchemaEntry> entries;
  std::optional<SchemaKey> repeated;
};

// Names in messages: whatever a foreign file calls its objects, the broker sees a short text.
constexpr std::size_t kShownNameChars = 64;

// The most of a schema table that SQLite is let to read: some four times the program's own (at the
// newest version 15 entries of under 4 KB in all, on one page of 4 KB; 64 pages hold that much
// even at the smallest page size). Any more is no copy of the program's database, whatever the
// entries are.
constexpr SchemaTableSize kLargestForeignSchema{.entries = 64, .bytes = 16 * 1024, .pages = 64};

std::string shown_schema_name(const std::string& name) {
  return truncate_chars(repair_utf8(name), kShownNameChars);
}

Result<void> check_failed(Failure engine_failure) {
  return fail(std::move(engine_failure).prefixed("проверка базы не выполнена: "));
}

Result<void> foreign(const std::string& reason) {
  return fail(fmt::format("это не резервная копия Веллумарка: {}", reason));
}

// The entries of sqlite_schema on `connection`; with `only`, just those of its kinds and names, so
// that a check that looks at the program's own entries alone keeps no more of a file than those.
Result<Schema> read_schema(Connection& connection, const Schema* only = nullptr) {
  auto stmt = connection.prepare("SELECT type, name, tbl_name, sql FROM sqlite_schema");
  if (!stmt) return fail(stmt.error());
  Schema schema;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return schema;
    auto type = stmt->column_text(0);
    auto name = stmt->column_text(1);
    if (!type) return fail(type.error());
    if (!name) return fail(name.error());
    SchemaKey key{std::move(*type), std::move(*name)};
    if (only && !only->entries.contains(key)) continue;
    auto table = stmt->column_text(2);
    auto sql = stmt->column_optional_text(3);
    if (!table) return fail(table.error());
    if (!sql) return fail(sql.error());
    auto [where, added] =
        schema.entries.try_emplace(std::move(key), SchemaEntry{std::move(*table), std::move(*sql)});
    if (!added && !schema.repeated) schema.repeated = where->first;
  }
}

// The schema that the program's steps 1 to `version` make, built afresh in memory by the same
// statements, so the texts SQLite stores for them are the ones to compare with.
Result<Schema> build_own_schema(std::int32_t version) {
  auto memory = Connection::open(":memory:");
  if (!memory) return fail(memory.error());
  for (std::int32_t step = 0; step < version; ++step) {
    if (auto ok = memory->exec(kSchemaSteps[step]); !ok) return fail(ok.error());
  }
  return read_schema(*memory);
}

// The program's schema at every version from 0 to kSchemaVersion, built once: building one costs
// about three openings of the base, and the label of the broker's own base is checked at every
// opening. The schemas follow from the program's constant steps alone, so they are the same for
// every caller, and never change once built.
using OwnSchemas = std::array<Schema, kSchemaVersion + 1>;

Result<OwnSchemas> build_own_schemas() {
  OwnSchemas schemas;
  for (std::int32_t version = 0; version <= kSchemaVersion; ++version) {
    auto built = build_own_schema(version);
    if (!built) return fail(built.error());
    schemas[static_cast<std::size_t>(version)] = std::move(*built);
  }
  return schemas;
}

const Result<OwnSchemas>& own_schemas() {
  static const Result<OwnSchemas> schemas = build_own_schemas();
  return schemas;
}

std::string extra_entry(const std::string& type, const std::string& name) {
  if (type == "table") return fmt::format("лишняя таблица «{}»", shown_schema_name(name));
  if (type == "index") return fmt::format("лишний индекс «{}»", shown_schema_name(name));
  if (type == "view") return fmt::format("лишнее представление «{}»", shown_schema_name(name));
  if (type == "trigger") return fmt::format("лишний триггер «{}»", shown_schema_name(name));
  return fmt::format("лишний объект «{}»", shown_schema_name(name));
}

std::string missing_entry(const std::string& type, const std::string& name) {
  if (type == "table") return fmt::format("нет таблицы «{}»", shown_schema_name(name));
  return fmt::format("нет индекса «{}»", shown_schema_name(name));
}

std::string changed_entry(const std::string& type, const std::string& name) {
  if (type == "table") return fmt::format("таблица «{}» устроена иначе", shown_schema_name(name));
  return fmt::format("индекс «{}» устроен иначе", shown_schema_name(name));
}

// The first difference between a file's schema and the program's own, or nullopt. A trigger or
// a view is never the program's own.
std::optional<std::string> first_difference(const Schema& found, const Schema& own) {
  if (found.repeated) return extra_entry(found.repeated->type, found.repeated->name);
  for (const auto& [key, entry] : found.entries) {
    if (!own.entries.contains(key)) return extra_entry(key.type, key.name);
  }
  // Tables first: a missing table also lacks the index of its key, and the table is the cause.
  for (bool tables : {true, false}) {
    for (const auto& [key, entry] : own.entries) {
      if ((key.type == "table") != tables) continue;
      auto there = found.entries.find(key);
      if (there == found.entries.end()) return missing_entry(key.type, key.name);
      if (!(there->second == entry)) return changed_entry(key.type, key.name);
    }
  }
  return std::nullopt;
}

// What is wrong with a live database labelled `version` (from 0 to kSchemaVersion) whose schema
// is `found`, or nullopt when its tables are those the version names.
std::optional<std::string> label_mismatch(const Schema& found, std::int32_t version,
                                          const OwnSchemas& own) {
  const Schema* labelled = &own[static_cast<std::size_t>(version)];
  const Schema* first_step = &own[1];
  const Schema* newest = &own[kSchemaVersion];
  // Tables first: a table of another version also has its key's index, and the table is the
  // cause.
  for (bool tables : {true, false}) {
    for (const auto& [key, entry] : newest->entries) {
      if ((key.type == "table") != tables) continue;
      // Debian's clang 14 cannot capture a structured binding in a lambda, so the table is named.
      const std::string& table = entry.table;
      const auto other_version = [&] {
        return fmt::format("а таблица «{}» в ней от другой версии схемы", shown_schema_name(table));
      };
      const auto there = found.entries.find(key);
      const auto named = labelled->entries.find(key);
      if (named != labelled->entries.end()) {
        if (there == found.entries.end()) {
          return fmt::format("а {} «{}» в ней нет", key.type == "table" ? "таблицы" : "индекса",
                             shown_schema_name(key.name));
        }
        if (!(there->second == named->second)) return other_version();
        continue;
      }
      if (there == found.entries.end()) continue;
      const auto made_first = first_step->entries.find(key);
      if (version != 0 || made_first == first_step->entries.end() ||
          !(there->second == made_first->second)) {
        return other_version();
      }
    }
  }
  return std::nullopt;
}

}  // namespace

Result<void> distrust_schema(Connection& connection) {
  sqlite3* db = connection.handle();
  if (sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
      sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK) {
    return fail(connection.last_failure("distrust the schema"));
  }
  return {};
}

Result<void> check_own_schema(Connection& connection) {
  // SQLite parses every statement of the schema at its first read of it, before anything can be
  // compared, and in more than linear time: a file of a million tables would hold the program
  // for hours. The table's size, read from the file itself, comes first.
  const char* file = sqlite3_db_filename(connection.handle(), "main");
  auto size = measure_schema_table(file != nullptr ? file : "", kLargestForeignSchema);
  if (!size) return check_failed(size.error());
  if (size->entries > kLargestForeignSchema.entries || size->bytes > kLargestForeignSchema.bytes ||
      size->pages > kLargestForeignSchema.pages) {
    return foreign("в файле намного больше таблиц и индексов, чем в базе Веллумарка");
  }
  auto version = read_schema_version(connection);
  if (!version) return check_failed(version.error());
  auto found = read_schema(connection);
  if (!found) return check_failed(found.error());
  if (found->entries.empty() && *version == 0) return fail("файл пуст — в нём нет базы Веллумарка");
  if (*version > kSchemaVersion) return fail(newer_schema_text(*version, NewerSchemaIn::copy));
  const Result<OwnSchemas>& own = own_schemas();
  if (!own) return check_failed(own.error());
  // A file without a version is compared with the whole schema, so that another program's
  // database is named by what it lacks or adds.
  const Schema& compared =
      (*own)[static_cast<std::size_t>(*version >= 1 ? *version : kSchemaVersion)];
  if (auto difference = first_difference(*found, compared)) return foreign(*difference);
  if (*version < 1) return foreign("не указана версия схемы");
  return {};
}

Result<void> check_schema_label(Connection& connection) {
  const Result<OwnSchemas>& own = own_schemas();
  if (!own) return check_failed(own.error());
  // The version and the tables are read in one transaction: another process may bring the file
  // up to date meanwhile, and a version read before its steps with tables read after them would
  // not fit.
  auto reading = Transaction::begin(connection, "BEGIN");
  if (!reading) return check_failed(reading.error());
  auto version = read_schema_version(connection);
  if (!version) return check_failed(version.error());
  if (*version > kSchemaVersion) return {};
  const char* file = sqlite3_db_filename(connection.handle(), "main");
  const std::string name = file != nullptr ? private_name(file) : "the database";
  std::string reason;
  std::string trail;
  if (*version < 0) {
    reason = "какого у Веллумарка не бывает";
    trail = fmt::format("{}: schema version {} is below 0", name, *version);
  } else {
    // Only the entries the program knows are kept: this runs at every opening of the base, and
    // what else a file holds is not the program's to judge.
    auto found = read_schema(connection, &(*own)[kSchemaVersion]);
    if (!found) return check_failed(found.error());
    auto mismatch = label_mismatch(*found, *version, *own);
    if (!mismatch) return {};
    reason = *mismatch;
    trail = fmt::format("{}: schema version {} does not fit its tables", name, *version);
  }
  return fail(Failure(
      fmt::format("в базе записан номер схемы {}, {} — Веллумарк не стал её открывать и оставил "
                  "файл как был. Восстановите базу из резервной копии: этот файл сохранится рядом",
                  *version, reason),
      std::move(trail)));
}

}  // namespace vellumark
