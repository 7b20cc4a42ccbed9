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

# zorn_library(NAME [LINKS libs...] [PRIVATE libs...]): one static library from
# the .cpp files of the calling folder, so adding a file never needs a CMake
# edit. LINKS are seen by whoever links NAME; PRIVATE ones (third-party
# engines: Bullet, ENet, Recast/Detour) are linked in but their headers stay
# inside NAME. Every library joins ZORN_LIBRARIES, the one list of them all.
function(zorn_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC zorn_options ${ARG_LINKS} PRIVATE ${ARG_PRIVATE})
  else()
    if(ARG_PRIVATE)
      message(FATAL_ERROR "${name} has no sources to keep its PRIVATE links in")
    endif()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE zorn_options ${ARG_LINKS})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZORN_LIBRARIES ${name})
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
