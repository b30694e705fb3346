# Unicode lower-casing for the order of listed files.
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(vellumark_core PUBLIC PkgConfig::ICU_UC)

target_sources(vellumark_core PRIVATE
  src/system/client_folders.cpp
  src/system/opening.cpp
)
