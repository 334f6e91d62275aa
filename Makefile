# Quillbridge's front door: `make run` and `make test`; `make windows` and
# `make test-windows` for the Windows build of the core and the console tool,
# cross-compiled with mingw-w64 and tested under Wine.
BUILD_DIR  ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# The package lists of scripts/packages/ that building and testing need.
DEPS       ?= core gui
WINDOWS_DIR  ?= build-windows
WINDOWS_DEPS ?= core windows

.PHONY: all deps configure build test run package clean windows-deps windows-configure windows test-windows

all: build

deps:
	@scripts/install-deps $(DEPS)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The window where there is a display, else the console demonstration.
run: build
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  $(BUILD_DIR)/bin/quillbridge; \
	else \
	  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the console demonstration instead."; \
	  echo; \
	  scripts/run-demo $(BUILD_DIR); \
	fi

# A .deb of both programs in $(BUILD_DIR).
package: build
	@scripts/install-deps package
	@cd $(BUILD_DIR) && cpack -G DEB

windows-deps:
	@scripts/install-deps $(WINDOWS_DEPS)

windows-configure: windows-deps
	@scripts/sqlite-amalgamation $(WINDOWS_DIR)/sqlite
	@cmake -S . -B $(WINDOWS_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DQUILLBRIDGE_SQLITE_AMALGAMATION=$(abspath $(WINDOWS_DIR))/sqlite >/dev/null

# The Wine prefix is made before the build, whose test discovery runs the
# test programs under Wine with a time limit.
windows: windows-configure
	@scripts/wine-run --prepare
	@cmake --build $(WINDOWS_DIR) -j $(JOBS)

test-windows: windows
	@cd $(WINDOWS_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_DIR)
