# Holds every #include "..." line below src/ to the layer table of
# layers.cmake: a file may include headers of its own layer and of the
# layers its layer may use. Run as
#   cmake -DQUORLIN_SOURCE_DIR=<repository> [-DSTAMP=<file>] -P check_layers.cmake
# It fails, naming each wrong-way include, and touches STAMP when all hold.

cmake_minimum_required(VERSION 3.20)
if(NOT QUORLIN_SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake needs -DQUORLIN_SOURCE_DIR=<repository>")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(src ${QUORLIN_SOURCE_DIR}/src)
file(GLOB_RECURSE files RELATIVE ${src} ${src}/*.h ${src}/*.cpp)
list(SORT files)

set(faults "")
foreach(file IN LISTS files)
  quorlin_layer_of(${file} layer)
  if(layer STREQUAL "")
    string(APPEND faults "  src/${file}: its folder has no layer in cmake/layers.cmake\n")
    continue()
  endif()
  set(allowed ${layer} ${QUORLIN_LAYER_USES_${layer}})
  file(STRINGS ${src}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    get_filename_component(dir ${file} DIRECTORY)
    if(EXISTS ${src}/${header})
      set(target ${header})
    elseif(dir AND EXISTS ${src}/${dir}/${header})
      set(target ${dir}/${header})
    else()
      continue() # not ours
    endif()
    quorlin_layer_of(${target} target_layer)
    if(NOT target_layer IN_LIST allowed)
      # The line number, for an editor to jump to.
      file(READ ${src}/${file} text)
      string(FIND "${text}" "${line}" offset)
      string(SUBSTRING "${text}" 0 ${offset} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks number)
      math(EXPR number "${number} + 1")
      string(JOIN ", " may ${QUORLIN_LAYER_USES_${layer}})
      if(may STREQUAL "")
        set(may "no other layer")
      endif()
      string(APPEND faults
        "  src/${file}:${number}: ${layer} includes ${target} of layer ${target_layer}; ${layer} may use ${may}\n")
    endif()
  endforeach()
endforeach()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "Includes against the layer order (see cmake/layers.cmake):\n${faults}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
