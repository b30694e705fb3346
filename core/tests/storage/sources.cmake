target_sources(core_tests PRIVATE
  storage/backup_test.cpp
  storage/clients_test.cpp
  storage/database_test.cpp
  storage/settings_test.cpp
)
