# Helpers shared by every room, so a room's CMakeLists stays a few lines.

# tavelin_library(NAME SOURCES ... [DEPS ...]): a static library tavelin_NAME
# whose headers are included as "room/file.h" from src/.
function(tavelin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(tavelin_${name} STATIC ${ARG_SOURCES})
  target_include_directories(tavelin_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tavelin_${name} PUBLIC ${ARG_DEPS})
  set_target_properties(tavelin_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# tavelin_test(NAME SOURCES ... [DEPS ...] [LABELS ...]): a GoogleTest program
# whose cases are registered one by one with CTest. Label "unit" marks suites
# that need no display, keyring or network; the sanitizer run takes those.
function(tavelin_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(TAVELIN_FUZZ)
    return()  # the fuzz build makes only the fuzz targets
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" DISCOVERY_TIMEOUT 60)
endfunction()

# tavelin_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark program.
function(tavelin_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# tavelin_fuzz(NAME SOURCES ... [DEPS ...]): a libFuzzer target, built only in
# the clang fuzz configuration. CTest runs each one briefly on its corpus.
function(tavelin_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TAVELIN_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=20 -rss_limit_mb=2048)
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()
