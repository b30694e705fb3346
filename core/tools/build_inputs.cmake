# What the configured build reads and compiles, written down for the checks of the build's own
# lists. Call these at the end of the top-level CMakeLists.txt, once every target has its
# sources.

# Sets `lists_out` to every CMakeLists.txt the build reads, relative to core/, and `sources_out`
# to "<target> <source>" for every C++ source a target compiles: the source relative to core/ when
# it lies there, else absolute (a source the build writes). Sources named through generator
# expressions are left out.
function(vellumark_read_build lists_out sources_out)
  set(lists "")
  set(compiled "")
  set(folders "${CMAKE_SOURCE_DIR}")
  while(folders)
    list(POP_FRONT folders folder)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${folder}/CMakeLists.txt")
    list(APPEND lists "${relative}")
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(sources ${target} SOURCES)
      get_target_property(base ${target} SOURCE_DIR)
      if(NOT sources)
        continue()
      endif()
      foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$" OR source MATCHES "\\$<")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE full)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${full}" NORMALIZE inside)
        if(inside)
          file(RELATIVE_PATH full "${CMAKE_SOURCE_DIR}" "${full}")
        endif()
        list(APPEND compiled "${target} ${full}")
      endforeach()
    endforeach()
  endwhile()
  set(${lists_out} "${lists}" PARENT_SCOPE)
  set(${sources_out} "${compiled}" PARENT_SCOPE)
endfunction()

# Writes `lines`, sorted and without repeats, to FILE, one a line.
function(vellumark_write_lines file lines)
  list(REMOVE_DUPLICATES lines)
  list(SORT lines)
  list(JOIN lines "\n" text)
  file(WRITE "${file}" "${text}\n")
endfunction()

# Writes FILE: what this build reads and compiles of core/, relative to core/, one a line, in text
# order: every CMakeLists.txt it reads and every C++ source that a target compiles. It is what
# check_lists.cmake holds the tree against, so a source that no list names, or a list that the
# build never reads (an area or a suite left out), shows.
function(vellumark_write_build_inputs file)
  vellumark_read_build(inputs compiled)
  foreach(entry IN LISTS compiled)
    string(REGEX REPLACE "^[^ ]+ " "" source "${entry}")
    if(NOT IS_ABSOLUTE "${source}")
      list(APPEND inputs "${source}")
    endif()
  endforeach()
  vellumark_write_lines("${file}" "${inputs}")
endfunction()

# Writes FILE: "<target> <source>" for every C++ source each target compiles, one a line, which
# check_internal_names reads to find a name that two sources of one target both define.
function(vellumark_write_target_sources file)
  vellumark_read_build(lists compiled)
  vellumark_write_lines("${file}" "${compiled}")
endfunction()
