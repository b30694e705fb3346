# The user interface, built into this build folder and carried inside the program.
#
# npm builds the interface into <build>/app-dist with this build's settings; embed_assets turns
# that folder into a source file of Brotli-compressed entries, compiled into vellumark_ui_assets.

set(VELLUMARK_APP_DIR "${CMAKE_CURRENT_SOURCE_DIR}/../app")
set(VELLUMARK_APP_DIST "${CMAKE_CURRENT_BINARY_DIR}/app-dist")
if(NOT EXISTS "${VELLUMARK_APP_DIR}/node_modules")
  message(FATAL_ERROR "app/node_modules is missing: run `npm ci` in app/ (make does it)")
endif()

file(GLOB_RECURSE VELLUMARK_APP_SOURCES CONFIGURE_DEPENDS
     "${VELLUMARK_APP_DIR}/src/*" "${VELLUMARK_APP_DIR}/public/*")
# Rewritten only when a setting changes, so that only then the interface is rebuilt for it.
set(VELLUMARK_APP_SETTINGS "${CMAKE_CURRENT_BINARY_DIR}/app-settings.txt")
file(CONFIGURE OUTPUT "${VELLUMARK_APP_SETTINGS}"
     CONTENT "VELLUMARK_SERVER=${VELLUMARK_SERVER}\nVELLUMARK_RELAY_KEY=${VELLUMARK_RELAY_KEY}\nVELLUMARK_TEST_BUILD=${VELLUMARK_TEST_BUILD}\n")
set(VELLUMARK_APP_STAMP "${VELLUMARK_APP_DIST}.stamp")
add_custom_command(
  OUTPUT "${VELLUMARK_APP_STAMP}"
  COMMAND ${VELLUMARK_WITH_NODE} "VELLUMARK_SERVER=${VELLUMARK_SERVER}"
          "VELLUMARK_RELAY_KEY=${VELLUMARK_RELAY_KEY}" "VELLUMARK_TEST_BUILD=${VELLUMARK_TEST_BUILD}"
          "NPM_CONFIG_UPDATE_NOTIFIER=false"
          "${NPM_EXECUTABLE}" run --silent build -- --outDir "${VELLUMARK_APP_DIST}" --emptyOutDir
          --logLevel warn
  COMMAND "${CMAKE_COMMAND}" -E touch "${VELLUMARK_APP_STAMP}"
  WORKING_DIRECTORY "${VELLUMARK_APP_DIR}"
  DEPENDS ${VELLUMARK_APP_SOURCES} "${VELLUMARK_APP_DIR}/index.html"
          "${VELLUMARK_APP_DIR}/package.json" "${VELLUMARK_APP_DIR}/package-lock.json"
          "${VELLUMARK_APP_DIR}/vite.config.ts" "${VELLUMARK_APP_DIR}/tailwind.config.ts"
          "${VELLUMARK_APP_DIR}/postcss.config.js" "${VELLUMARK_APP_DIR}/tsconfig.json"
          "${VELLUMARK_APP_SETTINGS}"
  COMMENT "Building the user interface into ${VELLUMARK_APP_DIST}"
  VERBATIM)

add_executable(embed_assets tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI OpenSSL::Crypto)

set(VELLUMARK_ASSETS_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/web/embedded_assets_data.cpp")
add_custom_command(
  OUTPUT "${VELLUMARK_ASSETS_CPP}"
  COMMAND embed_assets "${VELLUMARK_APP_DIST}" "${VELLUMARK_ASSETS_CPP}"
  DEPENDS embed_assets "${VELLUMARK_APP_STAMP}"
  COMMENT "Embedding the user interface"
  VERBATIM)

# The carried table alone, so that the command library builds without the interface.
add_library(vellumark_ui_assets STATIC "${VELLUMARK_ASSETS_CPP}")
target_link_libraries(vellumark_ui_assets PUBLIC vellumark_core)
