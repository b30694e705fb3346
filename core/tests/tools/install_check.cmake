# Installs the build into a fresh prefix and checks what arrived: the program and its update
# launcher, a desktop entry that desktop-file-validate passes and that starts the installed program
# with the application's icon, and the icon in every PNG size (checked in the PNG header) and as
# SVG.
# Variables: BUILD (the build folder), PREFIX (the prefix to install into, emptied first),
# VALIDATE (desktop-file-validate), SIZES (the icon sizes, separated by commas).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" SIZES "${SIZES}")
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
endif()

# The program, and beside it the launcher that installs its updates.
set(program "${PREFIX}/bin/vellumark")
foreach(file "${program}" "${PREFIX}/bin/vellumark-update-launcher")
  execute_process(COMMAND test -f "${file}" -a -x "${file}" RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "no program to run at ${file}")
  endif()
endforeach()

set(entry "${PREFIX}/share/applications/ru.vellumark.desktop.desktop")
if(NOT EXISTS "${entry}")
  message(FATAL_ERROR "no desktop entry at ${entry}")
endif()
execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate refused the entry:\n${out}${err}")
endif()
file(STRINGS "${entry}" lines ENCODING UTF-8)
foreach(expected "Exec=${program}" "Icon=ru.vellumark.desktop" "Name=Веллумарк" "Type=Application")
  if(NOT expected IN_LIST lines)
    message(FATAL_ERROR "the desktop entry lacks \"${expected}\":\n${lines}")
  endif()
endforeach()

set(icons "${PREFIX}/share/icons/hicolor")
foreach(size IN LISTS SIZES)
  set(png "${icons}/${size}x${size}/apps/ru.vellumark.desktop.png")
  if(NOT EXISTS "${png}")
    message(FATAL_ERROR "no ${size}x${size} icon at ${png}")
  endif()
  # The PNG signature, then the IHDR chunk: width and height as 32-bit big-endian numbers.
  file(READ "${png}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width_hex)
  string(SUBSTRING "${header}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${png} is no ${size}x${size} PNG (${width}x${height}, ${signature})")
  endif()
endforeach()
if(NOT EXISTS "${icons}/scalable/apps/ru.vellumark.desktop.svg")
  message(FATAL_ERROR "no scalable icon under ${icons}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
