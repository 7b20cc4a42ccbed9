# Shared compile settings for every zorn target.
add_library(zorn_options INTERFACE)
target_compile_options(zorn_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
target_include_directories(zorn_options INTERFACE ${PROJECT_SOURCE_DIR})
if(ZORN_WERROR)
  target_compile_options(zorn_options INTERFACE -Werror)
endif()
if(ZORN_SANITIZE)
  # g++ reports maybe-uninitialized falsely under the sanitizers' instrumentation.
  # -Og: a third quicker to compile than -O1 (the whole suite is built twice in
  # CI), and the checked tests still run fast.
  target_compile_options(zorn_options INTERFACE -Og -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  target_link_options(zorn_options INTERFACE -fsanitize=address,undefined)
endif()

# zorn_library(NAME [LINKS libs...]): one static library from the .cpp files of
# the calling folder, so adding a file never needs a CMake edit.
function(zorn_library name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC zorn_options ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE zorn_options ${ARG_LINKS})
  endif()
endfunction()

# zorn_test(NAME DIR [SERIAL] [LINKS libs...]): one test program per test
# folder. SERIAL keeps its tests from sharing the machine with other tests
# (wall-clock load tests).
function(zorn_test name dir)
  cmake_parse_arguments(ARG "SERIAL" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE zorn_options ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE ZORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name} RUN_SERIAL ${serial})
endfunction()
