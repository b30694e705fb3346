# Unicode lower-casing for the order of listed files.
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(vellumark_core PUBLIC PkgConfig::ICU_UC)
# Printers through libcups.
find_package(Cups REQUIRED)
target_link_libraries(vellumark_core PUBLIC Cups::Cups)

target_sources(vellumark_core PRIVATE
  src/system/client_folders.cpp
  src/system/cups_printers.cpp
  src/system/process.cpp
  src/system/opening.cpp
)
