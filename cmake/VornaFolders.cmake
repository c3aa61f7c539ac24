# Sources of a folder: every .cpp in it and in its subfolders, except tests/
# and main/ (program entries) and the backends that a folder keeps apart.
function(vorna_collect_sources folder out_var)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "/${folder}/(.*/)?tests/")
  list(FILTER sources EXCLUDE REGEX "/${folder}/(.*/)?main/")
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# One test program per folder, <folder>_tests, from <folder>/tests/*.cpp and
# the tests/ folders of its subfolders at any depth.
function(vorna_add_tests folder library)
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
    return()
  endif()
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER test_sources INCLUDE REGEX "/${folder}/(.*/)?tests/[^/]*\\.cpp$")
  if(NOT test_sources)
    return()
  endif()
  # Every test program starts the core as the game does before its tests run
  # (core/main/VornaTestMain.cpp); the platform's has no core to start.
  add_executable(${folder}_tests ${test_sources} ${CMAKE_SOURCE_DIR}/core/main/VornaTestMain.cpp)
  if(library STREQUAL "vorna_platform")
    target_compile_definitions(${folder}_tests PRIVATE VORNA_TEST_MAIN_WITHOUT_CORE)
  endif()
  # The source and build folders reach the tests at run time
  # (vorna_test_paths), not through their text, so that compilations are
  # cached across checkouts.
  target_link_libraries(${folder}_tests PRIVATE ${library} vorna_test_paths GTest::gtest GTest::gmock Threads::Threads)
  # gtest's header, precompiled once per test program: most of a test
  # source's compile time otherwise.
  target_precompile_headers(${folder}_tests PRIVATE <gtest/gtest.h>)
  # The release-test preset compiles the tests' own code with less
  # optimisation than the game they test (VORNA_TEST_COMPILE_OPTIONS).
  target_compile_options(${folder}_tests PRIVATE ${VORNA_TEST_COMPILE_OPTIONS})
  # The release-test preset compiles the game's sources each alone, as
  # players get them, and the tests' own sources in batches (as the test
  # preset and the gcc check do).
  if(VORNA_TEST_UNITY_BUILD)
    set_target_properties(${folder}_tests PROPERTIES UNITY_BUILD ON)
  endif()
  vorna_test_linker(${folder}_tests)
  gtest_discover_tests(${folder}_tests DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1" LABELS gtest)
endfunction()
