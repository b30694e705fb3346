#pragma once
// The clean-up of what a backup or restore left when its run was killed midway: the temporary
// copies they write beside the live database and in its backups folder (their names in
// database_copies.h), recognised by exactly those names. For the opening of storage, which runs it
// before anything else touches the database. Never fails.
//
// THREAD SAFETY: call it only while no backup or restore of the same database runs, as the
// opening of storage on the command worker does (the worker runs one command at a time): a
// temporary copy of a run under way is not told apart from one a killed run left.

#include <filesystem>

namespace vellumark {

// Removes what a backup or restore killed midway left beside the live database `database`: the
// temporary restored copy ("vellumark.restore-tmp", with the chosen file's log copied beside it),
// temporary safety copies ("vellumark-pre-restore-{ts}.db.part"), temporary copies of the live
// database and of its log and index as found ("vellumark-damaged-{ts}.db.part", ".db-wal.part",
// ".db-shm.part") and, in backups_folder(), temporary automatic backups
// ("vellumark-{ts}.db.part"), each with the "-wal", "-shm" and "-journal" files that SQLite made
// beside it for its check. Only entries of exactly these names go, folders excepted; a link at
// such a name is removed, never followed, and a backups folder that is a link is not entered. Never
// fails: what cannot be removed stays. Call it only while no backup or restore runs, as opening
// storage on the command worker does.
void remove_stale_temporaries(const std::filesystem::path& database);

}  // namespace vellumark
