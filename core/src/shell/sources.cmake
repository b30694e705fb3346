# The window layer: GTK 3 and WebKitGTK 4.1 over the command library, and the program itself.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 libsoup-3.0)

add_library(vellumark_shell STATIC
  src/shell/app_icon.cpp
  src/shell/app_view.cpp
  src/shell/bridge.cpp
  src/shell/ending_signals.cpp
  src/shell/instance_bus.cpp
  src/shell/main_window.cpp
  src/shell/page_downloads.cpp
  src/shell/shell_app.cpp
  src/shell/start_refusal.cpp
  src/shell/window_exit.cpp
  src/shell/window_printing.cpp
)
target_link_libraries(vellumark_shell PUBLIC vellumark_core vellumark_ui_assets vellumark_app_icons
                      vellumark_page_scripts PkgConfig::WEBKIT)
target_compile_definitions(vellumark_shell PRIVATE
  VELLUMARK_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  VELLUMARK_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  VELLUMARK_VERSION_PATCH=${PROJECT_VERSION_PATCH})
if(VELLUMARK_AUTOMATION)
  target_compile_definitions(vellumark_shell PUBLIC VELLUMARK_AUTOMATION=1)
  # The window benchmarks' own record of the page's moments and the process's use.
  target_sources(vellumark_shell PRIVATE src/shell/bench_hook.cpp)
endif()

add_executable(vellumark src/main.cpp)
target_link_libraries(vellumark PRIVATE vellumark_shell vellumark_gtk_pickers vellumark_gio_opener)
# An update is installed by the launcher beside the program: built with it.
add_dependencies(vellumark vellumark-update-launcher)
