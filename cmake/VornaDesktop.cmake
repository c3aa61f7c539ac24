# The desktop programs' presenter: the window records shown through
# wxWidgets 3.2 on GTK 3 (platform/wx/), the static library vorna_desktop.
# Only the desktop programs link it: vorna_platform, vorna_game and the game
# program link no wx, which the check at the end of the configure step
# makes sure of. Without wx (scripts/setup.sh installs libwxgtk3.2-dev) the
# presenter and its tests are left out.
find_package(wxWidgets 3.2 COMPONENTS gl core base)
if(wxWidgets_FOUND)
  vorna_collect_sources(platform/wx VORNA_DESKTOP_SOURCES)
  add_library(vorna_desktop STATIC ${VORNA_DESKTOP_SOURCES})
  target_include_directories(vorna_desktop SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(vorna_desktop PUBLIC ${wxWidgets_DEFINITIONS})
  target_compile_options(vorna_desktop PUBLIC ${wxWidgets_CXX_FLAGS})
  target_link_libraries(vorna_desktop PUBLIC vorna_platform ${wxWidgets_LIBRARIES})
  # The X server's own calls (the tests read the screen back through them).
  find_package(X11 REQUIRED)
  target_link_libraries(vorna_desktop PUBLIC X11::X11)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/wx/WxScreen.cpp ${CMAKE_SOURCE_DIR}/platform/wx/WxKeyState.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  vorna_fuzz_instrument(vorna_desktop)
  set(VORNA_WX_INCLUDE_DIRS ${wxWidgets_INCLUDE_DIRS})
else()
  message(STATUS "wxWidgets 3.2 (gl, core, base) not found: the desktop presenter vorna_desktop "
          "and desktop_tests are not built (scripts/setup.sh installs libwxgtk3.2-dev)")
  set(VORNA_WX_INCLUDE_DIRS)
endif()

# desktop_tests: platform/wx/tests/, with the same main and flags as the
# other test programs (without gtest's precompiled header, which is made
# with the game's flags).
function(vorna_add_desktop_tests)
  if(NOT TARGET vorna_desktop)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/wx/tests/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  add_executable(desktop_tests ${test_sources} ${CMAKE_SOURCE_DIR}/core/main/VornaTestMain.cpp)
  target_compile_definitions(desktop_tests PRIVATE VORNA_TEST_MAIN_WITHOUT_CORE)
  # (The control kit's display test runs the kit of the core on the
  # presenter, with the kit's resources.)
  target_link_libraries(desktop_tests PRIVATE vorna_desktop vorna_game vorna_kit_resources vorna_test_paths
                        GTest::gtest GTest::gmock Threads::Threads)
  # (A test plays another X client: its own window and XTest key presses.)
  if(TARGET X11::Xtst)
    target_link_libraries(desktop_tests PRIVATE X11::Xtst)
  endif()
  set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/wx/tests/OutsideX11Client.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_compile_options(desktop_tests PRIVATE ${VORNA_TEST_COMPILE_OPTIONS})
  if(VORNA_TEST_UNITY_BUILD)
    set_target_properties(desktop_tests PROPERTIES UNITY_BUILD ON)
  endif()
  vorna_test_linker(desktop_tests)
  gtest_discover_tests(desktop_tests DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1" LABELS gtest)
endfunction()

# Fails the configure step when wx reaches a target that must not link it:
# a wx include folder in its compile options or include folders, or wx's
# libraries or vorna_desktop among what it links, through every target it
# links. Runs when the top folder has been read (every link is known then).
function(vorna_check_no_wx target)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL "vorna_desktop")
      message(FATAL_ERROR "${target} links vorna_desktop: the game's libraries and program link no wx")
    endif()
    set(texts)
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
                     COMPILE_OPTIONS INTERFACE_COMPILE_OPTIONS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${current} ${property})
      if(value)
        list(APPEND texts ${value})
      endif()
    endforeach()
    foreach(text IN LISTS texts)
      foreach(folder IN LISTS VORNA_WX_INCLUDE_DIRS)
        string(FIND "${text}" "${folder}" at)
        if(NOT at EQUAL -1)
          message(FATAL_ERROR "wx's include folder ${folder} reaches ${target} (through ${current}): "
                  "the game's libraries and program link no wx")
        endif()
      endforeach()
      if(text MATCHES "(^|[/ ])(lib)?wx_[a-z0-9]+u" OR text MATCHES "/wx-3\\.[0-9]+(/|$)")
        message(FATAL_ERROR "wx (${text}) reaches ${target} (through ${current}): "
                "the game's libraries and program link no wx")
      endif()
    endforeach()
    get_target_property(links ${current} LINK_LIBRARIES)
    get_target_property(interface_links ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      if(link AND TARGET ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
endfunction()
function(vorna_check_game_links_no_wx)
  foreach(target vorna_platform vorna_game Vorna)
    vorna_check_no_wx(${target})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vorna_check_game_links_no_wx)
