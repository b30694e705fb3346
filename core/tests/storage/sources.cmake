target_sources(core_tests PRIVATE
  storage/clients_test.cpp
  storage/database_test.cpp
  storage/settings_test.cpp
)
