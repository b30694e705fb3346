target_sources(vellumark_core PRIVATE
  src/paths/file_names.cpp
  src/paths/identifier.cpp
  src/paths/path_rules.cpp
)
