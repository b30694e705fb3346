# Checks the facts that both the core and the page write down, each side in one place of its own,
# against each other, since neither side can read the other's code:
# - the texts both sides name as a constant (the bridge object's name, the beginnings of answers
#   that the page tells apart, the record of a folder made for a client) are the same on both
#   sides;
# - the settings keys: the core's list (core/src/storage/setting_keys.h) and the page's
#   (app/src/lib/bridge/settingKeys.ts) name the same keys, and the page-message fuzzer's
#   dictionary (core/fuzz/bridge_message.dict) holds every one of them;
# - the names one side gives and the other reads (the commands the page sends, the deal stages,
#   the shell's drag events, the phrases of marital status the recognition gives) are known to
#   the reader, and the lists that must agree whole agree;
# - the page scripts (core/src/shell/page_scripts/*.js), which cannot include the core's constant,
#   name no window global of the form __NAME__ but the bridge object, and the one that defines it
#   names it.
# A constant or list that cannot be found fails the check as well: a renamed home is no agreement.
# Every source is read as its compiler reads it, without its comments: a fact beside, before or
# inside a comment reads as it does without one, and a fact written only in a comment is none.
# Every fault is told at once.
# Usage: cmake -DROOT=<the repository> -P check_shared_facts.cmake
cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/checks.cmake")

# The texts both sides name: what it is | core file | its constant there | page file | its constant
# there. A constant is read from its first definition, `NAME = "..."` (C++) or `const NAME =
# "..."` (TypeScript), as the source writes it, escapes and all.
set(shared_texts
    "the bridge object's name|core/src/shell/bridge.h|kBridgeName|app/src/lib/bridge/bridge.ts|BRIDGE_NAME"
    "the beginning of a restore's answer after the copy replaced the base and failed its check|core/src/storage/restore.h|kReplacedButUncheckedLead|app/src/pages/settings/restore.ts|replacedButUncheckedLead"
    "the beginning of an opening's answer when nothing opened what it named|core/src/desktop/opener.h|kNothingOpenedPrefix|app/src/lib/bridge/openFailures.ts|nothingOpenedPrefix"
    "the path under which the window serves the document pictures|core/src/web/document_files.h|kDocumentFilesPrefix|app/src/lib/documents/documentPicture.ts|documentFilesPath"
    "the beginning of the refusal of a document picture that is not there|core/src/web/document_files.h|kPictureNotFound|app/src/lib/documents/documentPicture.ts|pictureNotFound"
    "the beginning of the refusal of a document picture too large to show|core/src/web/document_files.h|kPictureTooLarge|app/src/lib/documents/documentPicture.ts|pictureTooLarge"
    "the beginning of the refusal of a document file that is no picture|core/src/web/document_files.h|kPictureNotPngOrJpeg|app/src/lib/documents/documentPicture.ts|pictureNotPngOrJpeg"
    "the beginning of the refusal of a damaged document picture|core/src/web/document_files.h|kPictureDamaged|app/src/lib/documents/documentPicture.ts|pictureDamaged"
    "the beginning of the refusal of a document picture that cannot be read|core/src/web/document_files.h|kPictureUnreadable|app/src/lib/documents/documentPicture.ts|pictureUnreadable"
    "the beginning of the refusal of a document picture whose folder cannot be opened|core/src/web/document_files.h|kPictureFolderUnavailable|app/src/lib/documents/documentPicture.ts|pictureFolderUnavailable"
    "the action of the event that records the folder made for a client|core/src/storage/clients.h|kClientFolderMadeAction|app/src/lib/clients/clientFolderLink.ts|clientFolderMadeAction"
    "the member of that event's details that holds the folder's path|core/src/storage/clients.h|kClientFolderPathKey|app/src/lib/clients/clientFolderLink.ts|clientFolderPathKey")

set(setting_keys_core "core/src/storage/setting_keys.h")
set(setting_keys_page "app/src/lib/bridge/settingKeys.ts")
set(fuzz_dictionary "core/fuzz/bridge_message.dict")
set(page_scripts "core/src/shell/page_scripts")
set(bridge_script "${page_scripts}/bridge_object.js")

set(faults "")

# Sets `out` to the text of `file` (a path) as the compiler reads it: a comment from // to the end
# of its line is gone (the line's end stays), one from /* to */ leaves one space, the way C++,
# TypeScript and JavaScript all read them. A quoted text ("...", '...' or `...`) is kept whole, so
# that a // or /* inside one starts no comment; a quote that no closing one follows on its line is
# taken as a character of the code. A regular expression literal is not told apart: a quote or //
# in one would be taken as the start of a text or a comment.
function(read_code file out)
  file(READ "${file}" rest)
  set(code "")
  set(quoted "^(\"(\\\\.|[^\"\\\\\n])*\"|'(\\\\.|[^'\\\\\n])*'|`(\\\\.|[^`\\\\])*`)")
  while(NOT rest STREQUAL "")
    if(rest MATCHES "^[^\"'`/]+")
      set(taken "${CMAKE_MATCH_0}")
      string(APPEND code "${taken}")
    elseif(rest MATCHES "${quoted}")
      set(taken "${CMAKE_MATCH_0}")
      string(APPEND code "${taken}")
    elseif(rest MATCHES "^//")
      string(FIND "${rest}" "\n" end)
      string(SUBSTRING "${rest}" 0 ${end} taken)
    elseif(rest MATCHES "^/[*]")
      string(SUBSTRING "${rest}" 2 -1 inside)
      string(FIND "${inside}" "*/" end)
      if(end EQUAL -1)
        set(taken "${rest}")
      else()
        math(EXPR end "${end} + 4")
        string(SUBSTRING "${rest}" 0 ${end} taken)
      endif()
      string(APPEND code " ")
    else()
      string(SUBSTRING "${rest}" 0 1 taken)
      string(APPEND code "${taken}")
    endif()
    string(LENGTH "${taken}" length)
    string(SUBSTRING "${rest}" ${length} -1 rest)
  endwhile()
  set(${out} "${code}" PARENT_SCOPE)
endfunction()

# Sets `out` to the text of the constant `name` that `pattern` (holding @NAME@) finds in `file`
# (relative to ROOT); to "" with a fault when it finds none.
function(read_constant file pattern name out)
  set(text "")
  if(NOT EXISTS "${ROOT}/${file}")
    list(APPEND faults "${file} is missing")
  else()
    read_code("${ROOT}/${file}" source)
    string(REPLACE "@NAME@" "${name}" pattern "${pattern}")
    if(source MATCHES "${pattern}")
      set(text "${CMAKE_MATCH_1}")
    else()
      list(APPEND faults "${file} names no constant ${name}")
    endif()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

set(cpp_constant "[ \t\n]@NAME@[ \t\n]*=[ \t\n]*\"((\\\\.|[^\"\\\\])*)\"")
set(ts_constant "const[ \t\n]+@NAME@[ \t\n]*=[ \t\n]*\"((\\\\.|[^\"\\\\])*)\"")

set(bridge_name "")
foreach(row IN LISTS shared_texts)
  string(REPLACE "|" ";" fields "${row}")
  list(POP_FRONT fields what core_file core_name page_file page_name)
  read_constant("${core_file}" "${cpp_constant}" "${core_name}" core_text)
  read_constant("${page_file}" "${ts_constant}" "${page_name}" page_text)
  if(core_name STREQUAL "kBridgeName")
    set(bridge_name "${core_text}")
  endif()
  if(core_text STREQUAL "" OR page_text STREQUAL "")
    continue()  # told above
  endif()
  if(NOT core_text STREQUAL page_text)
    list(APPEND faults
         "${what} differs: \"${core_text}\" as ${core_name} in ${core_file}, \"${page_text}\" as ${page_name} in ${page_file}")
  endif()
endforeach()

# The settings keys: each list read by the pattern of its members, each key of one found in the
# other and in the dictionary. The core's `all` names every constant.
set(space "[ \t\n]")
set(core_keys "")
if(EXISTS "${ROOT}/${setting_keys_core}")
  read_code("${ROOT}/${setting_keys_core}" source)
  set(member "std::string_view${space}+([a-z0-9_]+)${space}*=${space}*\"([^\";]*)\"")
  string(REGEX MATCHALL "${member}" members "${source}")
  set(names "")
  foreach(found IN LISTS members)
    string(REGEX MATCH "${member}" found "${found}")
    list(APPEND names "${CMAKE_MATCH_1}")
    list(APPEND core_keys "${CMAKE_MATCH_2}")
  endforeach()
  if(NOT core_keys)
    list(APPEND faults "${setting_keys_core} names no settings key")
  endif()
  if(source MATCHES "${space}all${space}*=${space}*{([^}]*)}")
    string(REGEX MATCHALL "[a-z0-9_]+" in_all "${CMAKE_MATCH_1}")
    foreach(name IN LISTS names)
      if(NOT name IN_LIST in_all)
        list(APPEND faults "the settings key ${name} of ${setting_keys_core} is missing from its `all`")
      endif()
    endforeach()
  else()
    list(APPEND faults "${setting_keys_core} has no list `all` of its keys")
  endif()
else()
  list(APPEND faults "${setting_keys_core} is missing")
endif()
set(page_keys "")
if(EXISTS "${ROOT}/${setting_keys_page}")
  read_code("${ROOT}/${setting_keys_page}" source)
  if(source MATCHES "settingKeys${space}*=${space}*{([^}]*)}")
    set(member "[A-Za-z0-9_]+${space}*:${space}*\"([^\";]*)\"")
    string(REGEX MATCHALL "${member}" members "${CMAKE_MATCH_1}")
    foreach(found IN LISTS members)
      string(REGEX MATCH "${member}" found "${found}")
      list(APPEND page_keys "${CMAKE_MATCH_1}")
    endforeach()
  endif()
  if(NOT page_keys)
    list(APPEND faults "${setting_keys_page} names no settings key")
  endif()
else()
  list(APPEND faults "${setting_keys_page} is missing")
endif()
foreach(key IN LISTS core_keys)
  if(NOT key IN_LIST page_keys)
    list(APPEND faults
         "the settings key \"${key}\" of ${setting_keys_core} is missing from ${setting_keys_page}")
  endif()
endforeach()
foreach(key IN LISTS page_keys)
  if(NOT key IN_LIST core_keys)
    list(APPEND faults
         "the settings key \"${key}\" of ${setting_keys_page} is missing from ${setting_keys_core}")
  endif()
endforeach()
# The dictionary holds a key as an entry of its own line, "key" or name="key", white space around
# it; a line whose first mark is # is a comment.
if(EXISTS "${ROOT}/${fuzz_dictionary}")
  file(READ "${ROOT}/${fuzz_dictionary}" dictionary)
  set(dictionary "\n${dictionary}\n")
  foreach(key IN LISTS core_keys)
    string(REGEX REPLACE "([][.*+?^$()|\\])" "\\\\\\1" word "${key}")
    set(entry "\n[ \t]*([A-Za-z0-9_]+[ \t]*=[ \t]*)?\"${word}\"[ \t\r]*\n")
    if(NOT dictionary MATCHES "${entry}")
      list(APPEND faults "the settings key \"${key}\" is missing from ${fuzz_dictionary}")
    endif()
  endforeach()
else()
  list(APPEND faults "${fuzz_dictionary} is missing")
endif()

# Sets `out` to the names that `name` (whose first group is the name) finds in `file`, within the
# first match of `list` (whose first group is the list) when one is given; to "" with a fault when
# it finds none. A match of `name` holds no ";" and no square bracket, which would break the list.
function(read_names file list name out)
  set(names "")
  if(NOT EXISTS "${ROOT}/${file}")
    list(APPEND faults "${file} is missing")
  else()
    read_code("${ROOT}/${file}" source)
    if(NOT list STREQUAL "")
      if(source MATCHES "${list}")
        set(source "${CMAKE_MATCH_1}")
      else()
        set(source "")
      endif()
    endif()
    string(REGEX MATCHALL "${name}" found "${source}")
    foreach(match IN LISTS found)
      string(REGEX MATCH "${name}" match "${match}")
      list(APPEND names "${CMAKE_MATCH_1}")
    endforeach()
    list(REMOVE_DUPLICATES names)
    if(NOT names)
      list(APPEND faults "${file} names none of ${what}")
    endif()
  endif()
  set(${out} "${names}" PARENT_SCOPE)
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

# Holds the names of `what` that one side uses to those the other side knows: each name of USED
# must be one of KNOWN's, and with BOTH_WAYS each of KNOWN's one of USED's too. USED and KNOWN give
# the file, the pattern of the list in it ("" for the whole file) and the pattern of a name.
function(check_names what)
  cmake_parse_arguments(PARSE_ARGV 1 arg "BOTH_WAYS" "" "USED;KNOWN")
  list(GET arg_USED 0 used_file)
  list(GET arg_USED 1 used_list)
  list(GET arg_USED 2 used_name)
  list(GET arg_KNOWN 0 known_file)
  list(GET arg_KNOWN 1 known_list)
  list(GET arg_KNOWN 2 known_name)
  read_names("${used_file}" "${used_list}" "${used_name}" used_names)
  read_names("${known_file}" "${known_list}" "${known_name}" known_names)
  if(used_names AND known_names)
    foreach(name IN LISTS used_names)
      if(NOT name IN_LIST known_names)
        list(APPEND faults "${what}: \"${name}\" of ${used_file} is not in ${known_file}")
      endif()
    endforeach()
    if(arg_BOTH_WAYS)
      foreach(name IN LISTS known_names)
        if(NOT name IN_LIST used_names)
          list(APPEND faults "${what}: \"${name}\" of ${known_file} is not in ${used_file}")
        endif()
      endforeach()
    endif()
  endif()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

check_names("the commands the page sends"
            USED app/src/lib/bridge/commandApi.ts "" "invokeCommand[^(]*\\(${space}*\"([a-z_]+)\""
            KNOWN core/src/commands/command_table.cpp "" "{\"([a-z_]+)\",${space}*CommandMode::")
check_names("the stages of a deal" BOTH_WAYS
            USED app/src/lib/bridge/commandApi.ts "type${space}+ClientStage${space}*=([^;]*);"
                 "\"([a-z_]+)\""
            KNOWN core/src/model/records.cpp "kStageTexts${space}*=${space}*{([^}]*)}"
                  "\"([a-z_]+)\"")
check_names("the shell's drag events" BOTH_WAYS
            USED app/src/lib/bridge/fileDrags.ts
                 "shellEvents${space}*=${space}*\\[([^=]*)\\]${space}*as const" "\"([a-z]+-[a-z-]+)\""
            KNOWN core/src/shell/main_window.cpp "" "emit\\(${space}*\"([a-z-]+)\"")
check_names("the phrases of marital status the recognition gives"
            USED core/src/ocr/marital_status.cpp "kMaritalPhrases\\[\\]${space}*=${space}*{([^}]*)}"
                 "\"([^\"]+)\""
            KNOWN app/src/lib/clients/documentValues.ts "maritalOptions[^{]*{([^}]*)}"
                  "\n[ \t]*\"?([^\": \t\n][^\":\n]*)\"?:")

# The page scripts and the bridge object's name.
if(NOT bridge_name STREQUAL "")
  file(GLOB scripts LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/${page_scripts}/*.js")
  list(SORT scripts)
  foreach(script IN LISTS scripts)
    read_code("${ROOT}/${script}" source)
    string(REGEX MATCHALL "__[A-Z][A-Z0-9_]*__" globals "${source}")
    list(REMOVE_DUPLICATES globals)
    foreach(global IN LISTS globals)
      if(NOT global STREQUAL bridge_name)
        list(APPEND faults "${script} names ${global}, not the bridge object's name \"${bridge_name}\"")
      endif()
    endforeach()
  endforeach()
  if(NOT bridge_script IN_LIST scripts)
    list(APPEND faults "${bridge_script}, which defines the bridge object, is missing")
  else()
    read_code("${ROOT}/${bridge_script}" source)
    string(FIND "${source}" "\"${bridge_name}\"" at)
    if(at EQUAL -1)
      list(APPEND faults "${bridge_script} defines no window.${bridge_name}")
    endif()
  endif()
endif()

vellumark_fail_on_faults(faults "the core and the page disagree on what they share")
