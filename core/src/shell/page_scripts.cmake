# The scripts the window puts into its page: the .js files of src/shell/page_scripts/, carried into
# the program as texts (shell/page_scripts.h declares each; a script it does not declare fails the
# build) by a source made in this build folder whenever one of them changes. They keep the
# interface's Prettier form and ESLint rules (the test core_scripts_lint).
set(VELLUMARK_PAGE_SCRIPTS_DIR "${CMAKE_CURRENT_SOURCE_DIR}/src/shell/page_scripts")
file(GLOB VELLUMARK_PAGE_SCRIPTS CONFIGURE_DEPENDS "${VELLUMARK_PAGE_SCRIPTS_DIR}/*.js")
set(VELLUMARK_PAGE_SCRIPTS_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/shell/page_scripts.cpp")
set(VELLUMARK_PAGE_SCRIPTS_HEADER "${CMAKE_CURRENT_SOURCE_DIR}/src/shell/page_scripts.h")
set(embed_page_scripts "${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_page_scripts.cmake")
add_custom_command(
  OUTPUT "${VELLUMARK_PAGE_SCRIPTS_CPP}"
  COMMAND "${CMAKE_COMMAND}" "-DFOLDER=${VELLUMARK_PAGE_SCRIPTS_DIR}"
          "-DHEADER=${VELLUMARK_PAGE_SCRIPTS_HEADER}" "-DOUTPUT=${VELLUMARK_PAGE_SCRIPTS_CPP}"
          -P "${embed_page_scripts}"
  DEPENDS ${VELLUMARK_PAGE_SCRIPTS} "${VELLUMARK_PAGE_SCRIPTS_HEADER}" "${embed_page_scripts}"
  COMMENT "Carrying the page scripts"
  VERBATIM)

# The texts alone, so that a test reads them without the window.
add_library(vellumark_page_scripts STATIC "${VELLUMARK_PAGE_SCRIPTS_CPP}")
target_include_directories(vellumark_page_scripts PUBLIC src)
