#pragma once
// Whether a database file holds this program's own schema, for a copy the broker asks to restore.
// A sound SQLite file is not enough: a trigger or a view of someone else's rides along into the
// live database and runs on the program's next write (a trigger on `clients` can delete every
// client at the next card save), and an empty file or another program's database would replace
// the broker's clients with nothing.

#include "base/result.h"
#include "storage/connection.h"

namespace vellumark {

// Makes `connection` distrust the file's schema before anything of it is read: SQLite's
// defensive mode, and no function of the schema (triggers, views, defaults, index expressions)
// runs unless SQLite marks it harmless. Failure: SQLite's message.
Result<void> distrust_schema(Connection& connection);

// Succeeds when the database on `connection` has a schema version from 1 to kSchemaVersion and
// exactly the tables, columns and indexes that the program's schema steps up to that version
// make: the same entries of sqlite_schema, each known by its kind and name (a trigger may bear a
// table's name) and each with the same table and text, nothing more, nothing less, none twice.
// A trigger or a view is never accepted. The file must stand alone, its log folded in
// (Connection::fold_log_without_schema()): the schema table's size is read from the file itself,
// and a table far larger than the program's is refused before SQLite parses any of it.
// Failures, in Russian for the broker: "файл пуст — в нём нет базы Веллумарка" (no schema at
// all), "копия сделана более новой версией Веллумарка (схема v{n}, эта программа знает до v{m})",
// and "это не резервная копия Веллумарка: {reason}" with the first difference found ("лишний
// триггер «x»", "лишнее представление «x»", "лишняя таблица «x»", "лишний индекс «x»", "нет
// таблицы «x»", "таблица «x» устроена иначе", "не указана версия схемы", "в файле намного больше
// таблиц и индексов, чем в базе Веллумарка"); a database error gives "проверка базы не
// выполнена: {engine text}".
Result<void> check_own_schema(Connection& connection);

// Succeeds when the live database on `connection` holds the tables its schema version names, so
// that the steps it lacks can run and the program's statements find the columns they need (the
// version and the tables read in one transaction, as another process may be running the steps
// meanwhile): nothing to check above kSchemaVersion (a newer version is refused elsewhere); a
// version below 0 is no version of the program's; from 0 to kSchemaVersion, every table and
// index the program knows is as the program's steps up to `version` make it (at 0 also as step 1
// makes it, or absent: step 1 makes only what is missing). What the program does not know is not
// its to judge and is let be. Cheap enough for every opening: the program's own schemas are
// built once, and of the file's schema only the rows of the program's own entries are kept.
// Refused before anything is written, with words that say what is wrong and how to restore:
// "в базе записан номер схемы {n}, {reason} — Веллумарк не стал её открывать и оставил файл как
// был. Восстановите базу из резервной копии: этот файл сохранится рядом", the reason being
// "какого у Веллумарка не бывает", "а таблица «x» в ней от другой версии схемы" or "а таблицы
// «x» в ней нет"; a database error gives "проверка базы не выполнена: {engine text}".
Result<void> check_schema_label(Connection& connection);

}  // namespace vellumark
