# Outside libraries, all from Debian packages. The portable core (shared/,
# linker/, settings_tool/, icon_installer/) links none of them.

if(WIN32)
  # The Windows programs link the portable core and the Win32 backends; the
  # stand-ins' libraries are not built for Windows. GoogleTest is built here
  # from Debian's sources (package googletest) with the cross compiler, and
  # JSON for the headless dialog scripts is header-only (nlohmann-json3-dev).
  set(RV_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${RV_GOOGLETEST_SOURCE}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()

  set(RV_JSON_HEADERS "/usr/include/nlohmann" CACHE PATH "nlohmann/json headers")
  if(NOT EXISTS "${RV_JSON_HEADERS}/json.hpp")
    message(FATAL_ERROR "nlohmann/json not found in ${RV_JSON_HEADERS} (package nlohmann-json3-dev)")
  endif()
  # Only this folder joins the include path: the build machine's /usr/include
  # must not shadow the cross compiler's headers.
  set(json_include "${PROJECT_BINARY_DIR}/include-json")
  file(MAKE_DIRECTORY "${json_include}")
  file(CREATE_LINK "${RV_JSON_HEADERS}" "${json_include}/nlohmann" SYMBOLIC)
  add_library(nlohmann_json INTERFACE)
  target_include_directories(nlohmann_json SYSTEM INTERFACE "${json_include}")
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

  find_package(Threads REQUIRED)
  set(RV_BENCHMARKS OFF)
  set(RV_WITH_QT OFF)
  return()
endif()

find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(pugixml REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(JPEG REQUIRED)
# rvdesk's command line.
find_package(CLI11 CONFIG REQUIRED)
# The map picture of the MindManager stand-in: text set with a real font.
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
find_package(Threads REQUIRED)

if(RV_BENCHMARKS)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: benchmarks are not built")
    set(RV_BENCHMARKS OFF)
  endif()
endif()

if(RV_WITH_QT)
  find_package(Qt6 COMPONENTS Widgets Test QUIET)
  if(NOT Qt6_FOUND)
    message(STATUS "Qt 6 not found: the Qt dialog renderer is not built")
    set(RV_WITH_QT OFF)
  endif()
endif()
