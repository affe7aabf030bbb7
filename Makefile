# make test   install what is missing, configure, build and run every test
# make test-clang  the libraries, programs and fuzz targets built with clang (warnings as errors), then a short run of every fuzz target
# make demo   the main job on the example desktop
# make format rewrite the tree in the committed format; make format-check checks it
# make docs-images  draw the dialog pictures of docs/images again (rvdesk ui preview)
# make windows       the Windows programs and their tests (MinGW-w64 cross build)
# make test-windows  those tests under 32-bit Wine
# make installer     the Windows setup build/windows/installer/Ravelin3-Setup.exe (NSIS)
# make windows-images  pictures of every form as the Win32 dialogs show them (docs/images/windows)

PRESET ?= ci
JOBS ?= $(shell nproc)

# Debian packages the build and the tests need.
PACKAGES := cmake ninja-build g++ git pkg-config clang-format \
  libgtest-dev libgmock-dev libbenchmark-dev \
  nlohmann-json3-dev libpugixml-dev libminizip-dev ziptool \
  libsodium-dev libjpeg-dev libxml2-utils qt6-base-dev python3 fp-utils \
  libcli11-dev libcairo2-dev libpango1.0-dev fonts-dejavu-core

# The clang lane: the compiler and libFuzzer's runtime.
CLANG_PACKAGES := clang libclang-rt-14-dev

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# What the Windows lane needs besides: the cross compiler, GoogleTest's
# sources, the help compiler, 32-bit Wine (wine32 is an i386 package) and an
# X server without a screen for its windows.
WINDOWS_PACKAGES := cmake ninja-build git mingw-w64 googletest nlohmann-json3-dev fp-utils \
  wine wine32:i386 nsis python3 xvfb

.PHONY: deps clang-deps install-packages configure build test test-clang demo docs-images format \
  format-check clean windows-deps windows test-windows installer windows-images \
  bridge-programs

deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(PACKAGES)"

clang-deps: deps
	@$(MAKE) --no-print-directory install-packages WANTED="$(CLANG_PACKAGES)"

install-packages:
	@missing=$$(for p in $(WANTED); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

windows-deps:
	@if ! dpkg --print-foreign-architectures | grep -qx i386; then \
	  echo "Adding the i386 architecture (for wine32)"; \
	  $(SUDO) dpkg --add-architecture i386; \
	fi
	@$(MAKE) --no-print-directory install-packages WANTED="$(WINDOWS_PACKAGES)"

windows: windows-deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	sh tools/windows/check_imports.sh i686-w64-mingw32-objdump build/windows/bin/*.exe build/windows/bin/*.dll

installer: windows
	cmake --build --preset windows --target installer
	@echo "setup: build/windows/installer/Ravelin3-Setup.exe"

# The Linux programs the Wine lane compares the Windows programs with, and
# rvdesk, whose bridge serves the stand-ins to them (the PRESET's build).
bridge-programs: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS) --target rvdesk ravelin31 kestrel31 glyphset ravelin3check

test-windows: windows bridge-programs
	RV_LINUX_BUILD=$(CURDIR)/build/$(PRESET) sh tools/windows/wine_tests.sh build/windows $(JOBS)

# Taken from the screen of an Xvfb of its own, in Wine's virtual desktop.
windows-images: windows
	@$(MAKE) --no-print-directory install-packages WANTED="xvfb imagemagick"
	cmake --build --preset windows -j $(JOBS) --target form_shot
	sh tools/windows/windows_images.sh build/windows docs/images/windows

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# Seconds each fuzz target runs in the smoke run.
FUZZ_SECONDS ?= 3

# The clang lane builds the libraries, programs, tools and fuzz targets with
# warnings as errors and runs the fuzz targets. The test programs are built and
# run in the GCC lane, which keeps CI within its time; CLANG_TESTS=ON builds
# them here too (then `ctest --preset fuzz` runs them under clang).
CLANG_TESTS ?= OFF

test-clang: clang-deps
	cmake --preset fuzz -DRV_BUILD_TESTS=$(CLANG_TESTS)
	cmake --build --preset fuzz -j $(JOBS)
	sh tools/ci/fuzz_smoke.sh build/fuzz $(FUZZ_SECONDS)

# The demo builds only what it runs, in the release preset (reused when there).
DEMO_PRESET ?= release
DEMO_TARGETS := rvdesk ravelin31 glyphset kestrel31 ravelin3check

demo: deps
	cmake --preset $(DEMO_PRESET) >/dev/null
	cmake --build --preset $(DEMO_PRESET) -j $(JOBS) --target $(DEMO_TARGETS)
	sh tools/demo/demo.sh --build build/$(DEMO_PRESET) --desktop build/demo-desktop

# The pictures are drawn by the build they are checked against (CTest docs_images).
docs-images: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target rvdesk
	python3 tools/docs/docs_images.py --build build/$(PRESET) --write

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format:
	clang-format -i $(FORMAT_FILES)

format-check:
	@$(MAKE) --no-print-directory install-packages WANTED="clang-format git"
	@clang-format --dry-run --Werror $(FORMAT_FILES) && echo "format check: $(words $(FORMAT_FILES)) files clean"

clean:
	rm -rf build
