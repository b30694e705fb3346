# The native dialogs on GTK, kept apart from the window's sources; the program links it.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
add_library(vellumark_gtk_pickers STATIC src/shell/gtk_pickers.cpp)
target_link_libraries(vellumark_gtk_pickers PUBLIC vellumark_core PkgConfig::GTK3)
