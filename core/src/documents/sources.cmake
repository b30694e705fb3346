# Unicode lower-casing for the order of listed files.
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(vellumark_core PUBLIC PkgConfig::ICU_UC)

target_sources(vellumark_core PRIVATE
  src/documents/client_folders.cpp
  src/documents/document_store.cpp
  src/documents/document_types.cpp
)
