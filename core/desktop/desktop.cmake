# The application icon and the desktop entry. The icon is drawn once (ru.vellumark.desktop.svg)
# and rendered at build time into the PNG sizes the window and the desktop use; the window carries
# them as a GResource, and `cmake --install` puts the program, the desktop entry and the icons in
# the usual places under the install prefix.
enable_language(C)
include(GNUInstallDirs)
pkg_check_modules(PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

add_executable(render_icon tools/render_icon.cpp)
target_link_libraries(render_icon PRIVATE PkgConfig::PIXBUF)

set(VELLUMARK_ICON_NAME "ru.vellumark.desktop")
set(VELLUMARK_ICON_SVG "${CMAKE_CURRENT_SOURCE_DIR}/desktop/${VELLUMARK_ICON_NAME}.svg")
set(VELLUMARK_ICON_SIZES 16 24 32 48 64 256)
set(VELLUMARK_ICON_DIR "${CMAKE_CURRENT_BINARY_DIR}/icons")

set(icon_files "")
set(resource_entries "")
foreach(size IN LISTS VELLUMARK_ICON_SIZES)
  set(folder "${size}x${size}/apps")
  set(png "${VELLUMARK_ICON_DIR}/${folder}/${VELLUMARK_ICON_NAME}.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELLUMARK_ICON_DIR}/${folder}"
    COMMAND render_icon "${VELLUMARK_ICON_SVG}" ${size} "${png}"
    DEPENDS render_icon "${VELLUMARK_ICON_SVG}"
    COMMENT "Rendering the ${size}x${size} application icon"
    VERBATIM)
  list(APPEND icon_files "${png}")
  string(APPEND resource_entries "    <file>${folder}/${VELLUMARK_ICON_NAME}.png</file>\n")
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${folder}")
endforeach()
install(FILES "${VELLUMARK_ICON_SVG}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

# The window's icons, looked up by GTK's icon theme under this resource path (shell/app_icon.h).
set(VELLUMARK_ICON_RESOURCES "${VELLUMARK_ICON_DIR}/icons.gresource.xml")
file(CONFIGURE OUTPUT "${VELLUMARK_ICON_RESOURCES}" CONTENT
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<gresources>
  <gresource prefix=\"/ru/vellumark/desktop/icons\">
${resource_entries}  </gresource>
</gresources>
")
file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/generated/shell")
set(icons_source "${CMAKE_CURRENT_BINARY_DIR}/generated/shell/app_icons_resource.c")
set(icons_header "${CMAKE_CURRENT_BINARY_DIR}/generated/shell/app_icons_resource.h")
foreach(kind source header)
  add_custom_command(
    OUTPUT "${icons_${kind}}"
    COMMAND "${GLIB_COMPILE_RESOURCES}" "--sourcedir=${VELLUMARK_ICON_DIR}" --generate-${kind}
            --manual-register --c-name vellumark_app_icons "--target=${icons_${kind}}"
            "${VELLUMARK_ICON_RESOURCES}"
    DEPENDS "${VELLUMARK_ICON_RESOURCES}" ${icon_files}
    VERBATIM)
endforeach()
add_library(vellumark_app_icons STATIC "${icons_source}" "${icons_header}")
target_include_directories(vellumark_app_icons PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated")
target_link_libraries(vellumark_app_icons PUBLIC PkgConfig::GIO)

# The program, and the desktop entry that starts it by its installed path. The entry is written
# at install time, so that `cmake --install --prefix` names the program where it is put.
install(TARGETS vellumark RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(CODE "
  set(program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vellumark\")
  # An unquoted Exec key holds no blanks or characters the desktop entry reserves.
  if(NOT program MATCHES \"^/[A-Za-z0-9_./+@-]+$\")
    message(FATAL_ERROR \"the desktop entry cannot start a program at \${program}\")
  endif()
  set(VELLUMARK_INSTALLED_PROGRAM \"\${program}\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${VELLUMARK_ICON_NAME}.desktop\")
  message(STATUS \"Installing: \${entry}\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/desktop/${VELLUMARK_ICON_NAME}.desktop.in\"
                 \"\${entry}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")
")
