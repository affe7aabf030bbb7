# make test   install what is missing, configure, build and run every test
# make demo   the main job on the example desktop
# make format rewrite the tree in the committed format; make format-check checks it
# make windows       the Windows programs and their tests (MinGW-w64 cross build)
# make test-windows  those tests under 32-bit Wine

PRESET ?= ci
JOBS ?= $(shell nproc)

# Debian packages the build and the tests need.
PACKAGES := cmake ninja-build g++ git pkg-config clang-format \
  libgtest-dev libgmock-dev libbenchmark-dev \
  nlohmann-json3-dev libpugixml-dev libzip-dev zipcmp zipmerge ziptool \
  libsodium-dev libjpeg-dev libxml2-utils qt6-base-dev python3 fp-utils

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# What the Windows lane needs besides: the cross compiler, GoogleTest's
# sources, the help compiler, 32-bit Wine (wine32 is an i386 package) and an
# X server without a screen for its windows.
WINDOWS_PACKAGES := cmake ninja-build git mingw-w64 googletest nlohmann-json3-dev fp-utils \
  wine wine32:i386 xvfb

.PHONY: deps configure build test demo format format-check clean windows-deps windows test-windows

deps:
	@missing=$$(for p in $(PACKAGES); do \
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
	fi; \
	missing=$$(for p in $(WINDOWS_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

windows: windows-deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	sh tools/windows/check_imports.sh i686-w64-mingw32-objdump build/windows/bin/*.exe

test-windows: windows
	sh tools/windows/wine_tests.sh build/windows $(JOBS)

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The demo builds only what it runs, in the release preset (reused when there).
DEMO_PRESET ?= release
DEMO_TARGETS := rvdesk ravelin31 glyphset kestrel31

demo: deps
	cmake --preset $(DEMO_PRESET) >/dev/null
	cmake --build --preset $(DEMO_PRESET) -j $(JOBS) --target $(DEMO_TARGETS)
	sh tools/demo/demo.sh --build build/$(DEMO_PRESET) --desktop build/demo-desktop

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format:
	clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES) && echo "format check: $(words $(FORMAT_FILES)) files clean"

clean:
	rm -rf build
