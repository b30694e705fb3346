target_sources(vellumark_core PRIVATE
  src/storage/backup.cpp
  src/storage/clients.cpp
  src/storage/connection.cpp
  src/storage/database.cpp
  src/storage/database_checks.cpp
  src/storage/database_copies.cpp
  src/storage/database_hold.cpp
  src/storage/database_layout.cpp
  src/storage/own_schema.cpp
  src/storage/remembered_folder.cpp
  src/storage/restore.cpp
  src/storage/settings.cpp
  src/storage/stale_temporaries.cpp
)
