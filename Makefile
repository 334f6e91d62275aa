# Quillbridge's front door: `make run` and `make test`.
BUILD_DIR  ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# The package lists of scripts/packages/ that building and testing need.
DEPS       ?= core gui

.PHONY: all deps configure build test run package clean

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

clean:
	rm -rf $(BUILD_DIR)
