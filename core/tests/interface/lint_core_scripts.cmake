# Checks the JavaScript of the core with the interface's own tools and settings: Prettier's form
# (app/.prettierrc.json) and the ESLint rules (app/eslint.config.js). Run from core/; every .js and
# .mjs file below it is checked, so a new script cannot stay outside the check.
# Usage: cmake -DAPP_DIR=<app> -P lint_core_scripts.cmake
cmake_policy(VERSION 3.25)

file(GLOB_RECURSE paths LIST_DIRECTORIES false RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
     "${CMAKE_CURRENT_SOURCE_DIR}/*.js" "${CMAKE_CURRENT_SOURCE_DIR}/*.mjs")
if(NOT paths)
  message(FATAL_ERROR "core/ holds no scripts to check")
endif()
list(SORT paths)
set(tools "${APP_DIR}/node_modules/.bin")
foreach(tool prettier eslint)
  if(NOT EXISTS "${tools}/${tool}")
    message(FATAL_ERROR "${tools}/${tool} is missing: run `npm ci` in app/")
  endif()
endforeach()

execute_process(COMMAND "${tools}/prettier" --config "${APP_DIR}/.prettierrc.json" --check ${paths}
                RESULT_VARIABLE prettier)
execute_process(COMMAND "${tools}/eslint" --config "${APP_DIR}/eslint.config.js" --max-warnings 0
                        ${paths}
                RESULT_VARIABLE eslint)
set(faults "")
if(NOT prettier EQUAL 0)
  set(write "../app/node_modules/.bin/prettier --config ../app/.prettierrc.json --write <file>")
  list(APPEND faults "the files named above are not in Prettier's form; run `${write}` in core/")
endif()
if(NOT eslint EQUAL 0)
  list(APPEND faults "ESLint found the faults above")
endif()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
