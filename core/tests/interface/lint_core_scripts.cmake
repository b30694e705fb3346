# Checks the JavaScript of the core with the interface's own tools and settings: Prettier's form
# (app/.prettierrc.json) and the ESLint rules (app/eslint.config.js). Run from core/; PATHS are
# its files, folders or globs, separated by commas. A path that names no script fails the check.
# Usage: cmake -DAPP_DIR=<app> -DPATHS=<a,b> -P lint_core_scripts.cmake
cmake_policy(VERSION 3.25)

string(REPLACE "," ";" paths "${PATHS}")
if(NOT paths)
  message(FATAL_ERROR "no scripts to check")
endif()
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
