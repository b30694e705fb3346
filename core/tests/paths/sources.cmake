target_sources(core_tests PRIVATE
  paths/file_names_test.cpp
  paths/identifier_test.cpp
  paths/path_rules_test.cpp
)
