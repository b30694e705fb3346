# Makes a faulty copy of the clean page folder (one text of index.html replaced), runs the
# embedding tool on it and passes when the tool fails with the expected message.
include("${CMAKE_CURRENT_LIST_DIR}/expect_refused.cmake")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${CLEAN}/" DESTINATION "${WORK}")
plant_replacement("${WORK}/index.html" "${FROM}" "${TO}")
expect_refused(embed_assets "a page with ${FAULT}" "${TOOL}" "${WORK}" "${WORK}.cpp")
