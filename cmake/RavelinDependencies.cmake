# Outside libraries, all from Debian packages. The portable core (shared/,
# linker/, settings_tool/, icon_installer/) links none of them.

find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(pugixml REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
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
