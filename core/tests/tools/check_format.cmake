# Checks that every C++ file under ROOT keeps the repository's format (the .clang-format at the
# top of the repository). The files are listed when the test runs, so a new file is never missed.
# Usage: cmake -DCLANG_FORMAT=<program> -DROOT=<folder> -P check_format.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT files)
execute_process(COMMAND "${CLANG_FORMAT}" --style=file --dry-run --Werror ${files}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the files named above differ from their clang-format form; "
                      "run `clang-format -i` on them")
endif()
