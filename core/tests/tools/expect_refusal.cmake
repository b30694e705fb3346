# Runs the embedding tool on one page folder; passes when it fails with the expected message.
execute_process(COMMAND "${TOOL}" "${PAGE}" "${OUTPUT}" RESULT_VARIABLE code ERROR_VARIABLE err)
if(code EQUAL 0)
  message(FATAL_ERROR "embed_assets accepted ${PAGE}")
endif()
string(FIND "${err}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "embed_assets failed without saying \"${EXPECTED}\":\n${err}")
endif()
