# The scenario editor: its own build of the engine and game data
# (vorna_editor_game), its code (vorna_editor: editor/data, editor/shell,
# editor/controls), the program Editor, its tests (editor_tests) and its
# fuzz program (vorna_editor_fuzz, in the fuzz build only).
#
# vorna_editor_game compiles the folders the editor carries from the same
# sources as vorna_game, with VORNA_EDITOR_BUILD=1 (core/system/
# BuildVariant.h): the core, files, game data, maps, scenarios and entity
# table (world/, with the game server it calls into), the 3-D engine and
# the world renderer, the GUI library, sound and particle effects, and the
# player table of game/players/. Nothing of the game program's front end,
# sessions, menus, network, chess or computer players. Every target that
# sees the definition is one of the editor's: Vorna and the other programs
# link vorna_game and never see it.
set(VORNA_EDITOR_GAME_FOLDERS core files gamedata world gameserver engine gui sound particles
    spells triggers chess ai net game ui menus)

# The definition on one of the editor's targets. The shared code's unity
# batches hold sources that call into the folders the editor leaves out
# (the computer players, triggers, spells, the game's sessions); every
# function and datum of the editor's targets is a section of its own and the
# editor's programs link only what they reach (--gc-sections), so that a
# call the editor never makes needs no definition.
function(vorna_editor_variant target)
  target_compile_definitions(${target} PRIVATE VORNA_EDITOR_BUILD=1)
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
  endif()
endfunction()

set(VORNA_EDITOR_GAME_SOURCES)
foreach(folder IN LISTS VORNA_EDITOR_GAME_FOLDERS)
  vorna_collect_sources(${folder} folder_sources)
  list(APPEND VORNA_EDITOR_GAME_SOURCES ${folder_sources})
endforeach()
add_library(vorna_editor_game STATIC ${VORNA_EDITOR_GAME_SOURCES} ${VORNA_SHADERS_SOURCE}
            ${VORNA_TERRAIN_PROGRAMS_SOURCE} ${VORNA_WATER_PIXEL_SOURCE} ${VORNA_FOG_PIXEL_SOURCE})
target_include_directories(vorna_editor_game PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vorna_editor_game PUBLIC vorna_platform ZLIB::ZLIB LibXml2::LibXml2
                      PkgConfig::VORNA_VORBISFILE OpenSSL::SSL OpenSSL::Crypto CURL::libcurl)
target_compile_definitions(vorna_editor_game PUBLIC VORNA_VERSION_TEXT="${PROJECT_VERSION}")
vorna_editor_variant(vorna_editor_game)
vorna_fuzz_instrument(vorna_editor_game)

# The editor's own code: everything under editor/ but its entry
# (main/EditorEntry.cpp) and the tests.
set(VORNA_EDITOR_SOURCES)
foreach(folder IN ITEMS editor/data editor/shell editor/controls editor/tools editor/terrain editor/triggers
                    editor/triggereditor editor/dialogs editor/main)
  vorna_collect_sources(${folder} folder_sources)
  list(APPEND VORNA_EDITOR_SOURCES ${folder_sources})
endforeach()
list(FILTER VORNA_EDITOR_SOURCES EXCLUDE REGEX "/editor/main/EditorEntry\\.cpp$")
add_library(vorna_editor STATIC ${VORNA_EDITOR_SOURCES})
target_link_libraries(vorna_editor PUBLIC vorna_editor_game)
if(TARGET vorna_desktop)
  target_link_libraries(vorna_editor PUBLIC vorna_desktop)
  # The program shows its windows through the presenter.
  target_compile_definitions(vorna_editor PUBLIC VORNA_EDITOR_DESKTOP=1)
endif()
target_compile_definitions(vorna_editor PUBLIC VORNA_EDITOR_VERSION_TEXT="${PROJECT_VERSION}")
vorna_editor_variant(vorna_editor)
vorna_fuzz_instrument(vorna_editor)

# The editor's own resources: the bars' dialogs and the menus from
# data/editor/Editor.layouts.txt, and its pictures (the menu and button image
# strips 105 and 106, the loading picture 107, the palette's tab images 109 and the options dialog's tab
# images 110) drawn from the picture
# texts beside it by modeltool and embedded as they stand, and the error
# texts (387). An object
# library, so that its registrations are linked although nothing names them.
set(VORNA_EDITOR_PICTURES ${CMAKE_BINARY_DIR}/generated/editor)
set(VORNA_EDITOR_PICTURE_FILES)
set(VORNA_EDITOR_PICTURE_ARGUMENTS)
# Each entry: the resource kind (2 a bitmap, 1 a cursor), its id, the
# picture text's name and the drawn file's extension. The camera navigation
# tools' cursors are 136 to 139 (move, zoom, rotate, field of view), the
# height drag's 140, the unit tool's copy drag's 268, the trigger trees'
# 315, 316, 347 and 351 (drop, no drop, over an image, over a word).
foreach(entry "2;105;MenuImages;bmp" "2;106;ButtonImages;bmp" "2;107;Loading;bmp" "2;109;PaletteTabs;bmp"
              "2;110;OptionsTabs;bmp" "2;304;CheckBoxes;bmp" "2;368;TerrainStates;bmp" "2;309;RelationIcons;bmp" "2;311;TechTreeChecks;bmp" "1;136;MoveCursor;png" "1;137;ZoomCursor;png" "1;138;RotateCursor;png"
              "1;139;FieldOfViewCursor;png" "1;140;HeightDragCursor;png" "1;268;CopyCursor;png"
              "1;315;TreeDropCursor;png" "1;316;TreeNoDropCursor;png" "1;347;TreeImageCursor;png" "1;351;TreeWordCursor;png"
              "2;336;TextTreeFolders;bmp" "2;379;TextTreeTexts;bmp"
              "2;377;MapDownArrow;bmp" "2;378;MapUpArrow;bmp"
              "2;337;TreeTexts;bmp" "2;339;TreeConditionLines;bmp" "2;340;TreeConditions;bmp" "2;341;TreeActions;bmp"
              "2;342;TreeTriggers;bmp" "2;348;TreeActionLines;bmp" "2;352;TreeTriggersOff;bmp"
              "2;353;TreeConditionsOff;bmp" "2;354;TreeActionsOff;bmp" "2;307;TriggerEditorIcon;bmp")
  list(GET entry 0 picture_kind)
  list(GET entry 1 picture_id)
  list(GET entry 2 picture_name)
  list(GET entry 3 picture_extension)
  set(picture_source ${CMAKE_SOURCE_DIR}/data/editor/${picture_name}.picture.txt)
  set(picture_file ${VORNA_EDITOR_PICTURES}/${picture_name}.${picture_extension})
  add_custom_command(OUTPUT ${picture_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VORNA_EDITOR_PICTURES}
    COMMAND modeltool picture ${picture_source} ${picture_file}
    DEPENDS modeltool ${picture_source}
    COMMENT "Drawing the editor's picture ${picture_name}")
  list(APPEND VORNA_EDITOR_PICTURE_FILES ${picture_file})
  list(APPEND VORNA_EDITOR_PICTURE_ARGUMENTS ${picture_kind} ${picture_id} ${picture_file})
endforeach()
set(VORNA_EDITOR_PICTURES_SOURCE ${CMAKE_BINARY_DIR}/generated/EditorPictures.cpp)
add_custom_command(OUTPUT ${VORNA_EDITOR_PICTURES_SOURCE}
  COMMAND EmbedResourceFiles ${VORNA_EDITOR_PICTURES_SOURCE} ${VORNA_EDITOR_PICTURE_ARGUMENTS}
  DEPENDS EmbedResourceFiles ${VORNA_EDITOR_PICTURE_FILES}
  COMMENT "Embedding the editor's pictures")
# The editor's own copy of the "ErrorMessages" table, its resource 387.
set(VORNA_EDITOR_ERROR_MESSAGES_SOURCE ${CMAKE_BINARY_DIR}/generated/EditorErrorMessagesResource.cpp)
add_custom_command(OUTPUT ${VORNA_EDITOR_ERROR_MESSAGES_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND EmbedTextTable ${CMAKE_SOURCE_DIR}/data/ErrorMessages.xml ${VORNA_EDITOR_ERROR_MESSAGES_SOURCE} 387
  DEPENDS EmbedTextTable ${CMAKE_SOURCE_DIR}/data/ErrorMessages.xml
  COMMENT "Packing the editor's ErrorMessages table")
add_library(vorna_editor_resources OBJECT ${VORNA_EDITOR_PICTURES_SOURCE} ${VORNA_EDITOR_ERROR_MESSAGES_SOURCE})
target_link_libraries(vorna_editor_resources PUBLIC vorna_platform)
vorna_embed_window_layouts(vorna_editor_resources ${CMAKE_SOURCE_DIR}/data/editor/Editor.layouts.txt)
# The dialogs' layouts, a file for a few dialogs each: every generated
# source names its tables alike, so none shares a unity batch.
file(GLOB VORNA_EDITOR_DIALOG_LAYOUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/editor/dialogs/*.layouts.txt)
foreach(layout ${VORNA_EDITOR_DIALOG_LAYOUTS})
  vorna_embed_window_layouts(vorna_editor_resources ${layout})
  get_filename_component(layout_name ${layout} NAME_WE)
  set_source_files_properties(${CMAKE_BINARY_DIR}/generated/vorna_editor_resources_${layout_name}_Layouts.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()

add_executable(Editor ${CMAKE_SOURCE_DIR}/editor/main/EditorEntry.cpp)
target_link_libraries(Editor PRIVATE vorna_editor vorna_resources vorna_kit_resources vorna_editor_resources)
vorna_editor_variant(Editor)
# The trigger editor's command catalogue in the program's folder, where the
# editor reads it at the first scenario.
configure_file(${CMAKE_SOURCE_DIR}/data/editor/commands.trig ${CMAKE_BINARY_DIR}/commands.trig COPYONLY)
if(VORNA_BENCH)
  configure_file(${CMAKE_SOURCE_DIR}/data/editor/commands.trig ${CMAKE_BINARY_DIR}/bench/commands.trig COPYONLY)
endif()

# The editor world's benchmark, built by the release preset: it links the
# editor's library, whose build of the entity table it measures against.
if(VORNA_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(EditorWorldBench ${CMAKE_SOURCE_DIR}/bench/EditorWorldBench.cpp)
  target_link_libraries(EditorWorldBench PRIVATE vorna_editor benchmark::benchmark benchmark::benchmark_main)
  vorna_editor_variant(EditorWorldBench)
  # Placing and deleting entities as the unit tools do, against the game's
  # creation of the same entities.
  add_executable(EntityPlaceBench ${CMAKE_SOURCE_DIR}/bench/EntityPlaceBench.cpp)
  target_link_libraries(EntityPlaceBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(EntityPlaceBench)
  # The unit tool's band selection, move drag and paste on 3,000 entities,
  # each against a baseline loop over the same entities.
  add_executable(UnitToolBench ${CMAKE_SOURCE_DIR}/bench/UnitToolBench.cpp)
  target_link_libraries(UnitToolBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(UnitToolBench)
  # The light tool's move drag of 500 lights over 100 steps, against a loop
  # that writes the same positions.
  # A tree text of 1,000 triggers read into the trigger tree's records and
  # written back, against inserting the same items from a prepared list.
  add_executable(TriggerTreeBench ${CMAKE_SOURCE_DIR}/bench/TriggerTreeBench.cpp)
  target_link_libraries(TriggerTreeBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(TriggerTreeBench)
  # The trigger tree window's hover layout and undo snapshot on 1,000
  # triggers, against one copy of the same tree.
  add_executable(TriggerTreeWindowBench ${CMAKE_SOURCE_DIR}/bench/TriggerTreeWindowBench.cpp)
  target_link_libraries(TriggerTreeWindowBench PRIVATE vorna_editor vorna_editor_resources benchmark::benchmark)
  vorna_editor_variant(TriggerTreeWindowBench)
  # 1,000 drops of a trigger with 10 lines into a tree of 1,000 triggers,
  # against inserting the same subtree with the tree copy alone.
  add_executable(TriggerDropBench ${CMAKE_SOURCE_DIR}/bench/TriggerDropBench.cpp)
  target_link_libraries(TriggerDropBench PRIVATE vorna_editor vorna_editor_resources benchmark::benchmark)
  vorna_editor_variant(TriggerDropBench)
  # The trigger editor dialog opened on 1,000 triggers in six groups and
  # closed with OK, and a find over its tree, against TriggerLoadText plus
  # TriggerStoreText of the same text.
  add_executable(TriggerEditorDialogBench ${CMAKE_SOURCE_DIR}/bench/TriggerEditorDialogBench.cpp)
  target_link_libraries(TriggerEditorDialogBench PRIVATE vorna_editor vorna_editor_resources benchmark::benchmark)
  vorna_editor_variant(TriggerEditorDialogBench)
  # The map dialogs' minimap picture with the boundaries greyed, against the
  # minimap renderer's own update of the same map.
  add_executable(MinimapPreviewBench ${CMAKE_SOURCE_DIR}/bench/MinimapPreviewBench.cpp)
  target_link_libraries(MinimapPreviewBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(MinimapPreviewBench)
  # The terrain statistic's count of a 256 x 256 map's vertex types, against
  # a plain loop over the same records' terrain entries.
  add_executable(TerrainStatisticBench ${CMAKE_SOURCE_DIR}/bench/TerrainStatisticBench.cpp)
  target_link_libraries(TerrainStatisticBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(TerrainStatisticBench)
  # The map size page's slider dragged through 32 steps with its preview
  # redrawn, against 32 minimap updates of the same map.
  add_executable(MapSheetBench ${CMAKE_SOURCE_DIR}/bench/MapSheetBench.cpp)
  target_link_libraries(MapSheetBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(MapSheetBench)
  add_executable(LightToolBench ${CMAKE_SOURCE_DIR}/bench/LightToolBench.cpp)
  target_link_libraries(LightToolBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(LightToolBench)
  # The tech tree's property list rows and availability cycle over 12
  # players, against loops reading the same fields.
  add_executable(TechTreeBench ${CMAKE_SOURCE_DIR}/bench/TechTreeBench.cpp)
  target_link_libraries(TechTreeBench PRIVATE vorna_editor vorna_editor_resources benchmark::benchmark)
  vorna_editor_variant(TechTreeBench)
  # The player properties sheet's tech tree page opened over 10,000 types
  # and 12 players, one click and OK, against the undo snapshot alone.
  # The text editor's export and import of 10,000 texts against the text
  # table alone, and its opening against a plain tree insertion.
  add_executable(TextEditorBench ${CMAKE_SOURCE_DIR}/bench/TextEditorBench.cpp)
  target_link_libraries(TextEditorBench PRIVATE vorna_editor vorna_editor_resources benchmark::benchmark)
  vorna_editor_variant(TextEditorBench)
  add_executable(PlayerSheetBench ${CMAKE_SOURCE_DIR}/bench/PlayerSheetBench.cpp)
  target_link_libraries(PlayerSheetBench PRIVATE vorna_editor vorna_editor_resources benchmark::benchmark)
  vorna_editor_variant(PlayerSheetBench)
  # The whole-map snapshot's take and restore and a whole-map mirror, against
  # a copy of the same layers' raw bytes with and without zlib.
  add_executable(MapSnapshotBench ${CMAKE_SOURCE_DIR}/bench/MapSnapshotBench.cpp)
  target_link_libraries(MapSnapshotBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(MapSnapshotBench)
  # The weather import's undo step (every map's weather copied, then
  # exchanged back) on 64 maps, against the weather's own assignment.
  add_executable(WeatherEditBench ${CMAKE_SOURCE_DIR}/bench/WeatherEditBench.cpp)
  target_link_libraries(WeatherEditBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(WeatherEditBench)
  # Loading and storing a scenario's trigger text of 1,000 triggers over the
  # command catalogue, against a word-by-word copy of the same text.
  add_executable(TriggerConvertBench ${CMAKE_SOURCE_DIR}/bench/TriggerConvertBench.cpp)
  target_link_libraries(TriggerConvertBench PRIVATE vorna_editor benchmark::benchmark)
  target_compile_definitions(TriggerConvertBench PRIVATE VORNA_BENCH_CATALOGUE="${CMAKE_BINARY_DIR}/bench/commands.trig")
  vorna_editor_variant(TriggerConvertBench)
  # The argument menus: 10,000 entity types and 1,000 triggers paged
  # through, against appending the same texts to a vector of strings.
  add_executable(ArgumentMenuBench ${CMAKE_SOURCE_DIR}/bench/ArgumentMenuBench.cpp)
  target_link_libraries(ArgumentMenuBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(ArgumentMenuBench)
  # The tool families side by side on 256 x 256 maps, and the dialogs'
  # lists of 10,000 entries, each against a plain loop or insertion.
  add_executable(EditorToolsBench ${CMAKE_SOURCE_DIR}/bench/EditorToolsBench.cpp)
  target_link_libraries(EditorToolsBench PRIVATE vorna_editor benchmark::benchmark)
  vorna_editor_variant(EditorToolsBench)
  add_executable(EditorDialogListsBench ${CMAKE_SOURCE_DIR}/bench/EditorDialogListsBench.cpp)
  target_link_libraries(EditorDialogListsBench PRIVATE vorna_editor vorna_editor_resources benchmark::benchmark)
  vorna_editor_variant(EditorDialogListsBench)
  # The editor's session on the built data set (the sample scenario of the
  # data stage), headless on the recording device.
  add_executable(EditorSessionBench ${CMAKE_SOURCE_DIR}/bench/EditorSessionBench.cpp)
  target_link_libraries(EditorSessionBench PRIVATE vorna_editor vorna_resources vorna_kit_resources vorna_editor_resources
                        benchmark::benchmark)
  target_compile_definitions(EditorSessionBench PRIVATE VORNA_BENCH_DATA_FOLDER="${CMAKE_BINARY_DIR}/data/"
                             VORNA_BENCH_DATA_STAGE="${CMAKE_BINARY_DIR}/data-stage")
  vorna_editor_variant(EditorSessionBench)
  add_dependencies(EditorSessionBench vorna_data)
endif()

# editor_tests: editor/*/tests/, on the sample data set, with the main and
# flags of the other test programs; without gtest's precompiled header,
# which is made with the game's flags (the presenter's bring -pthread).
if(VORNA_TESTS)
  file(GLOB_RECURSE VORNA_EDITOR_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/editor/*.cpp)
  list(FILTER VORNA_EDITOR_TEST_SOURCES INCLUDE REGEX "/editor/(.*/)?tests/[^/]*\\.cpp$")
  add_executable(editor_tests ${VORNA_EDITOR_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/core/main/VornaTestMain.cpp)
  target_link_libraries(editor_tests PRIVATE vorna_editor vorna_resources vorna_kit_resources vorna_editor_resources vorna_test_paths GTest::gtest GTest::gmock Threads::Threads)
  target_compile_options(editor_tests PRIVATE ${VORNA_TEST_COMPILE_OPTIONS})
  if(VORNA_TEST_UNITY_BUILD)
    set_target_properties(editor_tests PROPERTIES UNITY_BUILD ON)
  endif()
  vorna_editor_variant(editor_tests)
  # The sound pickers' tests encode their Ogg Vorbis file through libvorbisenc.
  target_link_libraries(editor_tests PRIVATE PkgConfig::VORNA_VORBISENC)
  vorna_test_linker(editor_tests)
  # The program's own tests run the built Editor on the sample data set.
  add_dependencies(editor_tests vorna_data Editor)
  # The sample scenario saved by the editor is played by the game's runner.
  if(TARGET Vorna)
    add_dependencies(editor_tests Vorna)
  endif()
  gtest_discover_tests(editor_tests DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1" LABELS gtest)
  # The tool families' and the dialogs' lists' benchmarks run once in the
  # ctest phase as smoke checks: every benchmark one round
  # (VORNA_BENCH_SMOKE: fixed iteration counts become 1), on the test
  # build's library; their figures come from the release build.
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    foreach(smoke_bench IN ITEMS EditorToolsBench EditorDialogListsBench)
      if(NOT TARGET ${smoke_bench})
        add_executable(${smoke_bench} ${CMAKE_SOURCE_DIR}/bench/${smoke_bench}.cpp)
        target_link_libraries(${smoke_bench} PRIVATE vorna_editor vorna_editor_resources benchmark::benchmark)
        vorna_editor_variant(${smoke_bench})
        vorna_test_linker(${smoke_bench})
      endif()
      add_test(NAME ${smoke_bench}_smoke COMMAND ${smoke_bench} --benchmark_min_time=0)
      set_tests_properties(${smoke_bench}_smoke PROPERTIES
        ENVIRONMENT "VORNA_BENCH_SMOKE=1;ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1" LABELS bench_smoke)
    endforeach()
  endif()
endif()

# The editor's fuzz program: its targets (fuzz/editor/) with the fuzz
# program's entry and registry, linked against the editor's library; built
# by the fuzz phase only (fuzz_all), never by the build phase.
if(VORNA_FUZZ)
  file(GLOB VORNA_EDITOR_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/editor/*Fuzz.cpp)
  set(VORNA_EDITOR_FUZZ_COMMON ${CMAKE_SOURCE_DIR}/fuzz/FuzzRegistry.cpp ${VORNA_EDITOR_FUZZ_SOURCES})
  add_executable(vorna_editor_fuzz EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/fuzz/FuzzMain.cpp ${VORNA_EDITOR_FUZZ_COMMON})
  target_link_libraries(vorna_editor_fuzz PRIVATE vorna_editor vorna_test_paths)
  set_target_properties(vorna_editor_fuzz PROPERTIES UNITY_BUILD OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  vorna_editor_variant(vorna_editor_fuzz)
  vorna_fuzz_instrument(vorna_editor_fuzz)
  target_link_options(vorna_editor_fuzz PRIVATE -fsanitize=fuzzer)
  vorna_test_linker(vorna_editor_fuzz)
  # Its seeds, written beside the game's.
  add_executable(editor_fuzz_seeds EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/fuzz/SeedWriter.cpp ${VORNA_EDITOR_FUZZ_COMMON})
  target_link_libraries(editor_fuzz_seeds PRIVATE vorna_editor vorna_test_paths)
  set_target_properties(editor_fuzz_seeds PROPERTIES UNITY_BUILD OFF)
  vorna_editor_variant(editor_fuzz_seeds)
  vorna_test_linker(editor_fuzz_seeds)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/fuzz-seeds/.editor-written
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:editor_fuzz_seeds> ${CMAKE_BINARY_DIR}/fuzz-seeds
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/fuzz-seeds/.editor-written
    DEPENDS editor_fuzz_seeds ${VORNA_GAME_XML}
    COMMENT "Writing the editor's fuzz seeds")
  add_custom_target(editor_fuzz_seed_corpus DEPENDS ${CMAKE_BINARY_DIR}/fuzz-seeds/.editor-written)
  set(link_commands)
  set(names)
  foreach(source IN LISTS VORNA_EDITOR_FUZZ_SOURCES)
    file(STRINGS ${source} declaration REGEX "^VORNA_FUZZ_TARGET\\(")
    string(REGEX REPLACE "^VORNA_FUZZ_TARGET\\(([a-z_]+)\\).*" "\\1" name "${declaration}")
    list(APPEND link_commands COMMAND ${CMAKE_COMMAND} -E create_symlink vorna_editor_fuzz fuzz_${name})
    list(APPEND names ${name})
  endforeach()
  add_custom_command(TARGET vorna_editor_fuzz POST_BUILD ${link_commands}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
    COMMENT "Linking fuzz_<target> to vorna_editor_fuzz")
  add_dependencies(fuzz_all vorna_editor_fuzz editor_fuzz_seed_corpus)
  string(REPLACE ";" "\n" names_text "${names}")
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${names_text}\n")
endif()
