# Copies what the check of the facts both sides share reads (core/src, core/fuzz, app/src) to WORK,
# plants one change there by replacing FROM with TO in FILE (relative to the repository), and
# passes only when the check refuses the copy with the expected message; with ACCEPTED set, the
# change is no fault (a comment where the language allows one), and the check must pass.
# Usage: cmake -DCHECK=<check_shared_facts.cmake> -DROOT=<repository> -DWORK=<folder> -DFILE=<path>
#              -DFROM=<text> -DTO=<text> (-DEXPECTED=<text> | -DACCEPTED=ON)
#              -P expect_shared_fault.cmake
include("${CMAKE_CURRENT_LIST_DIR}/expect_refused.cmake")
file(REMOVE_RECURSE "${WORK}")
foreach(folder IN ITEMS core/src core/fuzz app/src)
  file(COPY "${ROOT}/${folder}/" DESTINATION "${WORK}/${folder}")
endforeach()
plant_replacement("${WORK}/${FILE}" "${FROM}" "${TO}")
set(change "${FILE} with \"${FROM}\" made \"${TO}\"")
if(ACCEPTED)
  expect_accepted("the check of the shared facts" "${change}" "${CMAKE_COMMAND}" "-DROOT=${WORK}"
                  -P "${CHECK}")
else()
  expect_refused("the check of the shared facts" "${change}" "${CMAKE_COMMAND}" "-DROOT=${WORK}"
                 -P "${CHECK}")
endif()
