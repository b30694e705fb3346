# Printers through libcups.
find_package(Cups REQUIRED)
target_link_libraries(vellumark_core PUBLIC Cups::Cups)

target_sources(vellumark_core PRIVATE
  src/desktop/cups_printers.cpp
  src/desktop/opening.cpp
)
