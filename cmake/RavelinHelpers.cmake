# Build helpers shared by every folder.

set(RV_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wundef)

function(rv_target_defaults target)
  target_compile_options(${target} PRIVATE ${RV_WARNINGS})
  # GCC 12 reports -Wrestrict inside std::char_traits::copy for string
  # concatenations that cannot overlap (GCC bug 105651, fixed in 13); it
  # fires in optimised builds only and never on our own code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(RV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 also reports false -Wmaybe-uninitialized inside the standard
    # library (std::regex) once it optimises with the sanitizers on; it stays
    # a warning there instead of failing the build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
    endif()
  endif()
endfunction()

# An executable (a program, a test, a fuzzer, a benchmark) sees the whole
# tree: it sits at the top of the layers and may include any of them.
function(rv_executable_defaults target)
  rv_target_defaults(${target})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

# A library sees only its own folder and, through what it links, the folders
# of those libraries: its include root holds one link to its folder, so
# "linker/import.h" is found from rv_linker and everything that links it, and
# a header of a layer the library does not link is not found at all.
function(rv_library_include_root target folder)
  file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${folder}")
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  get_filename_component(link_parent "${root}/${relative}" DIRECTORY)
  file(MAKE_DIRECTORY "${link_parent}")
  if(NOT EXISTS "${root}/${relative}")
    file(CREATE_LINK "${folder}" "${root}/${relative}" SYMBOLIC)
  endif()
  set_property(GLOBAL APPEND PROPERTY RV_LIBRARIES ${target})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

# Fuzzers only find their way through code that carries coverage
# instrumentation: the libraries under test get it too, not just the harness.
if(RV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(RV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# In the fuzz build every library carries the coverage instrumentation, so
# libFuzzer sees the parser it drives and not only the fuzz target's file.
if(RV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# rv_library(NAME [FOLDER dir] [LIBS ...]): a static library made of every
# .cpp directly in the folder (not its tests/ or fuzz/ subfolders).
function(rv_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "LIBS" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_FOLDER}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    # A folder without code yet: an interface target keeps dependents building.
    add_library(${name} INTERFACE)
    rv_library_include_root(${name} "${ARG_FOLDER}")
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  rv_target_defaults(${name})
  rv_library_include_root(${name} "${ARG_FOLDER}")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# Every test's temporary files go to one folder of the build (TMPDIR), which
# the tests "test_temp_prepare" and "test_temp_left_behind" empty before the
# run and check after it. Qt's runtime folder stays out of it. (Under Wine the
# tests use the prefix's own temporary folder; Wine keeps files of its own in
# TMPDIR.)
if(NOT WIN32)
  set(RV_TEST_TEMP "${PROJECT_BINARY_DIR}/test-temp")
  set(RV_TEST_RUNTIME "${PROJECT_BINARY_DIR}/test-runtime")
  file(MAKE_DIRECTORY "${RV_TEST_RUNTIME}")
  file(CHMOD "${RV_TEST_RUNTIME}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  add_test(NAME test_temp_prepare
           COMMAND ${CMAKE_COMMAND} -DDIR=${RV_TEST_TEMP} -DMODE=prepare
                   -P "${CMAKE_CURRENT_LIST_DIR}/test_temp.cmake")
  add_test(NAME test_temp_left_behind
           COMMAND ${CMAKE_COMMAND} -DDIR=${RV_TEST_TEMP} -DMODE=check
                   -P "${CMAKE_CURRENT_LIST_DIR}/test_temp.cmake")
  set_tests_properties(test_temp_prepare PROPERTIES FIXTURES_SETUP rv_test_temp)
  set_tests_properties(test_temp_left_behind PROPERTIES FIXTURES_CLEANUP rv_test_temp)
  set(RV_TEST_ENV "TMPDIR=${RV_TEST_TEMP};XDG_RUNTIME_DIR=${RV_TEST_RUNTIME}")
  set(RV_TEST_FIXTURE rv_test_temp)
endif()

# rv_add_test(NAME SOURCES ... [LIBS ...] [ENV ...]): one test executable,
# run by ctest with a fixed locale and a time zone that is not UTC.
function(rv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  rv_executable_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  if(NOT RV_BUILD_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # Under Wine a test that hangs is stopped sooner: they all take seconds.
  if(WIN32)
    set(timeout 60)
  else()
    set(timeout 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TZ=Europe/Kyiv;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen;RAVELIN_UI=headless;RV_SOURCE_DIR=${PROJECT_SOURCE_DIR};RV_BINARY_DIR=${PROJECT_BINARY_DIR};${RV_TEST_ENV};${ARG_ENV}"
    FIXTURES_REQUIRED "${RV_TEST_FIXTURE}"
    TIMEOUT ${timeout})
endfunction()

# rv_add_tests_in(FOLDER [LIBS ...] [ENV ...] [EXCLUDE stem ...]): every
# tests/*_test.cpp of the folder becomes its own test executable, named after
# the file; EXCLUDE leaves out the files of those names (without .cpp). The
# folder's test support (tests/*_support.cpp) is compiled once, into a
# library every one of them links.
function(rv_add_tests_in folder)
  cmake_parse_arguments(ARG "" "" "LIBS;ENV;EXCLUDE" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${folder}/tests/*_test.cpp")
  foreach(stem IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM tests "${folder}/tests/${stem}.cpp")
  endforeach()
  file(GLOB support CONFIGURE_DEPENDS "${folder}/tests/*_support.cpp")
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${folder}")
  string(REPLACE "/" "_" prefix "${rel}")
  set(libs ${ARG_LIBS})
  if(support AND tests)
    add_library(${prefix}_test_support STATIC ${support})
    if(NOT RV_BUILD_TESTS)
      set_target_properties(${prefix}_test_support PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    rv_executable_defaults(${prefix}_test_support)
    target_link_libraries(${prefix}_test_support PUBLIC ${ARG_LIBS} GTest::gmock GTest::gtest)
    list(PREPEND libs ${prefix}_test_support)
  endif()
  foreach(test IN LISTS tests)
    get_filename_component(stem "${test}" NAME_WE)
    rv_add_test(${prefix}_${stem} SOURCES ${test} LIBS ${libs} ENV ${ARG_ENV})
  endforeach()
endfunction()

# rv_add_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer target (RV_FUZZ only).
function(rv_add_fuzzer name)
  if(NOT RV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  rv_executable_defaults(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# rv_add_fuzzers_in(FOLDER LIBS ...): every fuzz/*_fuzz.cpp of the folder.
function(rv_add_fuzzers_in folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB fuzzers CONFIGURE_DEPENDS "${folder}/fuzz/*_fuzz.cpp")
  foreach(fuzzer IN LISTS fuzzers)
    get_filename_component(stem "${fuzzer}" NAME_WE)
    rv_add_fuzzer(${stem} SOURCES ${fuzzer} LIBS ${ARG_LIBS})
  endforeach()
endfunction()

# rv_add_benchmark(NAME SOURCES ... LIBS ...): built, never run by ctest.
function(rv_add_benchmark name)
  if(NOT RV_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  rv_executable_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# rv_add_benchmarks_in(FOLDER LIBS ...): every bench/*_bench.cpp of the folder.
function(rv_add_benchmarks_in folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS "${folder}/bench/*_bench.cpp")
  foreach(bench IN LISTS benches)
    get_filename_component(stem "${bench}" NAME_WE)
    rv_add_benchmark(${stem} SOURCES ${bench} LIBS ${ARG_LIBS})
  endforeach()
endfunction()

# rv_layer_check(): the CTest "layers": what the libraries of the programs'
# logic include and what every library links, against the rules of the layers.
function(rv_layer_check)
  get_property(libraries GLOBAL PROPERTY RV_LIBRARIES)
  set(content "")
  foreach(library IN LISTS libraries)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      string(APPEND content "${library}=$<TARGET_PROPERTY:${library},INTERFACE_LINK_LIBRARIES>\n")
    else()
      string(APPEND content "${library}=$<TARGET_PROPERTY:${library},LINK_LIBRARIES>\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/layer_links.txt" CONTENT "${content}")
  set(script "${PROJECT_SOURCE_DIR}/tools/layers/check_layers.py")
  add_test(NAME layers COMMAND python3 -B "${script}" "${PROJECT_SOURCE_DIR}"
                               "${PROJECT_BINARY_DIR}/layer_links.txt")
  add_test(NAME layers_check COMMAND python3 -B "${PROJECT_SOURCE_DIR}/tools/layers/test_check_layers.py")
endfunction()
