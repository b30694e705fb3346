# Makes a faulty copy of the clean page folder (one text of index.html replaced), runs the
# embedding tool on it and passes when the tool fails with the expected message.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${CLEAN}/" DESTINATION "${WORK}")
file(READ "${CLEAN}/index.html" page)
string(FIND "${page}" "${FROM}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the clean page has no \"${FROM}\"")
endif()
string(REPLACE "${FROM}" "${TO}" page "${page}")
file(WRITE "${WORK}/index.html" "${page}")

include("${CMAKE_CURRENT_LIST_DIR}/expect_refused.cmake")
expect_refused(embed_assets "a page with ${FAULT}" "${TOOL}" "${WORK}" "${WORK}.cpp")
