target_sources(vellumark_core PRIVATE
  src/updater/installer_start.cpp
  src/updater/update_check.cpp
  src/updater/update_download.cpp
  src/updater/update_launcher.cpp
)

# The launcher that runs a downloaded installer once the program has ended and then starts the
# program again; it lives beside the program's executable (updater/installer_start.h).
add_executable(vellumark-update-launcher src/updater/update_launcher_main.cpp)
target_link_libraries(vellumark-update-launcher PRIVATE vellumark_core)
include(GNUInstallDirs)
install(TARGETS vellumark-update-launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
