# The memory trainer: its code (vorna_trainer: trainer/ but its entry), the
# program Vorna_Trainer beside Vorna in the build folder, and its tests
# (trainer_tests: trainer/tests/, which also run the built programs end to
# end). The trainer links the platform layer and, where wx is found, the
# desktop presenter for its window; never the game's libraries.
file(GLOB VORNA_TRAINER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/trainer/*.cpp)
list(FILTER VORNA_TRAINER_SOURCES EXCLUDE REGEX "/trainer/(TrainerMain|TrainerFile)\\.cpp$")
# The readers of the trainer file and the maps lines alone (no wx), which
# the fuzz target reaches too.
add_library(vorna_trainer_files STATIC ${CMAKE_SOURCE_DIR}/trainer/TrainerFile.cpp)
target_link_libraries(vorna_trainer_files PUBLIC vorna_platform)
vorna_fuzz_instrument(vorna_trainer_files)
add_library(vorna_trainer STATIC ${VORNA_TRAINER_SOURCES})
target_link_libraries(vorna_trainer PUBLIC vorna_trainer_files vorna_platform)
if(TARGET vorna_desktop)
  target_link_libraries(vorna_trainer PUBLIC vorna_desktop)
  target_compile_definitions(vorna_trainer PRIVATE VORNA_TRAINER_DESKTOP=1)
endif()
vorna_fuzz_instrument(vorna_trainer)

# The trainer's own resources: the form's background picture (bitmap 101)
# and its icon (bitmap 102), drawn from the picture texts of data/trainer/
# by modeltool and embedded as they stand. An object library, so that its
# registrations are linked although nothing names them.
set(VORNA_TRAINER_PICTURES ${CMAKE_BINARY_DIR}/generated/trainer)
set(VORNA_TRAINER_PICTURE_FILES)
set(VORNA_TRAINER_PICTURE_ARGUMENTS)
foreach(entry "101;TrainerBackground" "102;TrainerIcon")
  list(GET entry 0 picture_id)
  list(GET entry 1 picture_name)
  set(picture_source ${CMAKE_SOURCE_DIR}/data/trainer/${picture_name}.picture.txt)
  set(picture_file ${VORNA_TRAINER_PICTURES}/${picture_name}.bmp)
  add_custom_command(OUTPUT ${picture_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VORNA_TRAINER_PICTURES}
    COMMAND modeltool picture ${picture_source} ${picture_file}
    DEPENDS modeltool ${picture_source}
    COMMENT "Drawing the trainer's picture ${picture_name}")
  list(APPEND VORNA_TRAINER_PICTURE_FILES ${picture_file})
  list(APPEND VORNA_TRAINER_PICTURE_ARGUMENTS 2 ${picture_id} ${picture_file})
endforeach()
set(VORNA_TRAINER_PICTURES_SOURCE ${CMAKE_BINARY_DIR}/generated/TrainerPictures.cpp)
add_custom_command(OUTPUT ${VORNA_TRAINER_PICTURES_SOURCE}
  COMMAND EmbedResourceFiles ${VORNA_TRAINER_PICTURES_SOURCE} ${VORNA_TRAINER_PICTURE_ARGUMENTS}
  DEPENDS EmbedResourceFiles ${VORNA_TRAINER_PICTURE_FILES}
  COMMENT "Embedding the trainer's pictures")
add_library(vorna_trainer_resources OBJECT ${VORNA_TRAINER_PICTURES_SOURCE})
target_link_libraries(vorna_trainer_resources PUBLIC vorna_platform)

add_executable(Vorna_Trainer ${CMAKE_SOURCE_DIR}/trainer/TrainerMain.cpp)
target_link_libraries(Vorna_Trainer PRIVATE vorna_trainer vorna_trainer_resources)

if(VORNA_TESTS)
  file(GLOB VORNA_TRAINER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/trainer/tests/*.cpp)
  add_executable(trainer_tests ${VORNA_TRAINER_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/core/main/VornaTestMain.cpp)
  target_compile_definitions(trainer_tests PRIVATE VORNA_TEST_MAIN_WITHOUT_CORE)
  target_link_libraries(trainer_tests PRIVATE vorna_trainer vorna_trainer_resources vorna_test_paths GTest::gtest GTest::gmock Threads::Threads)
  target_compile_options(trainer_tests PRIVATE ${VORNA_TEST_COMPILE_OPTIONS})
  vorna_test_linker(trainer_tests)
  if(TARGET vorna_desktop)
    target_compile_definitions(trainer_tests PRIVATE VORNA_TRAINER_TEST_DESKTOP=1)
  endif()
  # (The display case plays another X client: XTest key presses.)
  find_package(X11)
  if(TARGET X11::Xtst)
    target_link_libraries(trainer_tests PRIVATE X11::Xtst X11::X11)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/trainer/tests/TrainerX11Keys.cpp PROPERTIES
                                COMPILE_DEFINITIONS VORNA_TRAINER_TEST_XTEST=1 SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  # The end-to-end test runs the built trainer and game on the sample data.
  add_dependencies(trainer_tests Vorna_Trainer Vorna vorna_data)
  gtest_discover_tests(trainer_tests DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1" LABELS gtest)
endif()

if(VORNA_BENCH)
  find_package(benchmark REQUIRED)
  # One timer tick with the six keys down on a forked child, against the
  # same six reads and writes on a known process.
  add_executable(TrainerBench ${CMAKE_SOURCE_DIR}/bench/TrainerBench.cpp)
  target_link_libraries(TrainerBench PRIVATE vorna_trainer benchmark::benchmark)
endif()

# The fuzz target of the trainer file and maps-line parsers (fuzz/targets/
# TrainerFileFuzz.cpp) reaches the trainer's code.
if(TARGET vorna_fuzz_support)
  target_link_libraries(vorna_fuzz_support PUBLIC vorna_trainer_files)
endif()
