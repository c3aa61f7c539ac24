# Sources of a folder: every .cpp in it and in its subfolders, except tests/
# and main/ (program entries) and the backends that a folder keeps apart.
function(vorna_collect_sources folder out_var)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "/${folder}/(.*/)?tests/")
  list(FILTER sources EXCLUDE REGEX "/${folder}/(.*/)?main/")
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# gtest's header precompiled for a test program's sources. With clang one
# precompiled header serves every test program (clang takes one whose
# macros differ from a source's only where one side lacks a macro, and
# refuses one made with other optimisation or sanitizer flags), made by a
# rule of our own from gtest's header itself, whose path is the same in
# every clone: CMake's own includes a header of the build folder by its
# absolute path, which the compiler cache cannot map to another clone, so
# that a fresh clone compiled it and every test source again (docs/ci.md:
# what the precompiled header saves). g++ takes CMake's, which the cache
# maps.
function(vorna_test_gtest_pch target)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
    return()
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/generated/vorna_test_pch.stamp)
  if(NOT TARGET vorna_test_pch)
    get_target_property(gtest_includes GTest::gtest INTERFACE_INCLUDE_DIRECTORIES)
    find_file(VORNA_GTEST_HEADER gtest/gtest.h HINTS ${gtest_includes} REQUIRED)
    # The header compiled as a header (clang then writes the precompiled
    # one), with the flags of a test program's sources.
    set_source_files_properties(${VORNA_GTEST_HEADER} PROPERTIES LANGUAGE CXX)
    add_library(vorna_test_pch OBJECT ${VORNA_GTEST_HEADER})
    set_target_properties(vorna_test_pch PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(vorna_test_pch PRIVATE vorna_game GTest::gtest GTest::gmock Threads::Threads)
    target_compile_options(vorna_test_pch PRIVATE ${VORNA_TEST_COMPILE_OPTIONS} "SHELL:-x c++-header"
                           -fpch-instantiate-templates)
    # The test programs' sources wait for it (as a source of theirs made by
    # a command, the stamp orders their compilations after it).
    add_custom_command(OUTPUT ${stamp} COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                       DEPENDS $<TARGET_OBJECTS:vorna_test_pch>)
  endif()
  target_sources(${target} PRIVATE ${stamp})
  target_compile_options(${target} PRIVATE "SHELL:-include-pch $<TARGET_OBJECTS:vorna_test_pch>")
endfunction()

# One test program per folder, <folder>_tests, from <folder>/tests/*.cpp and
# the tests/ folders of its subfolders at any depth.
function(vorna_add_tests folder library)
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
    return()
  endif()
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER test_sources INCLUDE REGEX "/${folder}/(.*/)?tests/[^/]*\\.cpp$")
  # The presenter's tests are a program of their own (desktop_tests).
  if(folder STREQUAL "platform")
    list(FILTER test_sources EXCLUDE REGEX "/platform/wx/")
  endif()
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
  # gtest's header precompiled: most of a test source's compile time
  # otherwise.
  vorna_test_gtest_pch(${folder}_tests)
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
