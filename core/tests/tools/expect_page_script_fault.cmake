# Copies the page scripts and their header to WORK, plants one fault there and passes only when
# carrying them into the program fails with the expected message.
#   FAULT=script:      a new script planted.js that the header does not declare;
#   FAULT=declaration: the header declares kPlantedScript, for which there is no script.
# Usage: cmake -DEMBED=<embed_page_scripts.cmake> -DFOLDER=<page_scripts> -DHEADER=<page_scripts.h>
#              -DWORK=<folder> -DFAULT=script|declaration -DEXPECTED=<text>
#              -P expect_page_script_fault.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${FOLDER}/" DESTINATION "${WORK}/page_scripts")
file(COPY "${HEADER}" DESTINATION "${WORK}")
get_filename_component(header_name "${HEADER}" NAME)
if(FAULT STREQUAL "script")
  file(WRITE "${WORK}/page_scripts/planted.js" "window.planted = true;\n")
elseif(FAULT STREQUAL "declaration")
  file(APPEND "${WORK}/${header_name}" "extern const char kPlantedScript[];\n")
else()
  message(FATAL_ERROR "unknown fault ${FAULT}")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/expect_refused.cmake")
expect_refused("carrying the page scripts" "a planted ${FAULT}" "${CMAKE_COMMAND}"
               "-DFOLDER=${WORK}/page_scripts" "-DHEADER=${WORK}/${header_name}"
               "-DOUTPUT=${WORK}/page_scripts.cpp" -P "${EMBED}")
