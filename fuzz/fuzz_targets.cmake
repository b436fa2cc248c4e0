# One libFuzzer target per reader, and the dictionary made from the command
# tables. Included by CMakeLists.txt when QUORLIN_FUZZ is on.
add_library(quorlin_fuzz_harness STATIC ${CMAKE_SOURCE_DIR}/fuzz/fuzz_harness.cpp)
target_link_libraries(quorlin_fuzz_harness PUBLIC quorlin_app)
target_compile_definitions(quorlin_fuzz_harness PRIVATE
  QUORLIN_FUZZ_SEED_DIR="${CMAKE_SOURCE_DIR}/fuzz/seeds")

set(QUORLIN_FUZZ_TARGETS console execute usertree trees params)
foreach(target IN LISTS QUORLIN_FUZZ_TARGETS)
  add_executable(fuzz_${target} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_${target}.cpp)
  target_link_libraries(fuzz_${target} PRIVATE quorlin_fuzz_harness)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()

add_executable(fuzz_make_dictionary ${CMAKE_SOURCE_DIR}/fuzz/make_dictionary.cpp)
target_link_libraries(fuzz_make_dictionary PRIVATE quorlin_app)
target_link_options(fuzz_make_dictionary PRIVATE -fsanitize=address,undefined)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/fuzz/quorlin.dict
  COMMAND fuzz_make_dictionary > ${CMAKE_BINARY_DIR}/fuzz/quorlin.dict
  DEPENDS fuzz_make_dictionary
  COMMENT "Making the fuzzing dictionary from the command tables")
add_custom_target(fuzz_dictionary ALL DEPENDS ${CMAKE_BINARY_DIR}/fuzz/quorlin.dict)
