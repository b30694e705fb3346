# The desktop's opener on GIO, a library of its own so that the command library needs no GLib;
# the program and the opening tests link it.
# gio-unix: desktop entries are started with the user's own file-creation mask.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(GIO_UNIX REQUIRED IMPORTED_TARGET gio-unix-2.0)
add_library(vellumark_gio_opener STATIC src/desktop/gio_opener.cpp)
target_link_libraries(vellumark_gio_opener PUBLIC vellumark_core PkgConfig::GIO
                      PRIVATE PkgConfig::GIO_UNIX)
