# SPDX-License-Identifier: GPL-3.0-or-later
# Quillbridge's front door: `make run` and `make test`; `make windows` and
# `make test-windows` for the Windows build of both programs, cross-compiled
# with mingw-w64 and tested under Wine; `make windows-installer` for their
# Windows installer.
# Each build directory is configured by scripts/cmake-configure, which runs
# cmake only when the directory is new or its options changed.
MAKEFLAGS += --no-print-directory
BUILD_DIR  ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# The package lists of scripts/packages/ that building and testing need.
DEPS       ?= core gui mailreaders imap thunderbird
WINDOWS_DIR  ?= build-windows
WINDOWS_DEPS ?= core windows imap imap-windows
# RelWithDebInfo's -O2 without its debug information: the same programs
# once stripped, for builds that no debugger reads, in a quarter less of
# the build's CPU time. The Windows build is made so (its installer strips
# the programs anyway), and the build directory with DEBUG_INFO=no (CI:
# the package is stripped too).
WITHOUT_DEBUG_INFO = -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
                     "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
ifeq ($(DEBUG_INFO),no)
BUILD_FLAGS = $(WITHOUT_DEBUG_INFO)
else
BUILD_FLAGS = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
endif
WINDOWS_BUILD_FLAGS ?= $(WITHOUT_DEBUG_INFO)
# The instrumented builds keep only the line tables: enough for a
# sanitizer's report to name file and line, in a sixth less of the build's
# CPU time than full debug information.
LINE_TABLES_ONLY = -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                   "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
                   "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"

# make bench: the store's size and the timed runs of each contender.
BENCH_MESSAGES ?= 20000
BENCH_ROUNDS   ?= 5

# The instrumented build: every test under AddressSanitizer and
# UndefinedBehaviorSanitizer (make sanitize), and the fuzz targets (make fuzz,
# each for FUZZ_SECONDS).
SANITIZE_DIR ?= build-sanitize
# make tsan: the tests of the run, the destinations and the console tool
# under ThreadSanitizer, which watches the worker threads that write messages.
TSAN_DIR ?= build-tsan
TSAN_TESTS ?= run_tests output_tests cli_tests imap_tests
FUZZ_SECONDS ?= 60
# Printing the suppressions used would add to the output that the window's
# exit tests compare.
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1 \
                LSAN_OPTIONS=suppressions=$(abspath tests/lsan.supp):print_suppressions=0 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps configure build test run package clean windows-deps windows-libraries windows-configure windows \
        test-windows windows-installer sanitize-build sanitize fuzz bench tsan check-format

all: build

deps:
	@scripts/install-deps $(DEPS)

configure: deps
	@scripts/cmake-configure $(BUILD_DIR) $(BUILD_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The window where there is a display, else the console demonstration; only
# the programs are built for it, not the tests.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target programs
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

# Debian's lintian on that package: fails on any error or warning that the
# package's overrides do not explain.
.PHONY: package-check
package-check: package
	@scripts/install-deps package-check
	@scripts/check-package $(BUILD_DIR)

windows-deps:
	@scripts/install-deps $(WINDOWS_DEPS)

# Links $(2) in the build tree to the cache folder that the script $(1)
# prints (a build tree of before the cache held the part has a folder there).
link_cached = dir="$$(JOBS=$(JOBS) $(1))" && { [ -L $(2) ] || rm -rf $(2); } && ln -sfn "$$dir" $(2)

# Qt for Windows, SQLite, libcurl and Nettle, made once per machine into a
# cache (Qt: about 20 minutes on 2 cores the first time) and linked into the
# build tree as $(WINDOWS_DIR)/qt, sqlite, curl and nettle. They are made at
# the same time when the cache lacks them: much of making SQLite, libcurl
# and Nettle is spent in one process (apt, their configure scripts, SQLite's
# generator), beside which Qt's build goes on.
windows-libraries: windows-deps
	@mkdir -p $(WINDOWS_DIR)
	@$(call link_cached,scripts/qt-for-windows,$(WINDOWS_DIR)/qt) & qt=$$!; \
	  $(call link_cached,scripts/sqlite-amalgamation,$(WINDOWS_DIR)/sqlite) & sqlite=$$!; \
	  status=0; \
	  $(call link_cached,scripts/curl-for-windows,$(WINDOWS_DIR)/curl) || status=1; \
	  $(call link_cached,scripts/nettle-for-windows,$(WINDOWS_DIR)/nettle) || status=1; \
	  wait $$qt || status=1; wait $$sqlite || status=1; exit $$status

# Qt's toolchain file finds the Qt and loads the project's. A build tree
# configured before the window was built for Windows is configured afresh.
windows-configure: windows-libraries
	@if [ -f $(WINDOWS_DIR)/CMakeCache.txt ] && ! grep -q '^QT_CHAINLOAD_TOOLCHAIN_FILE' $(WINDOWS_DIR)/CMakeCache.txt; then \
	  rm -rf $(WINDOWS_DIR)/CMakeCache.txt $(WINDOWS_DIR)/CMakeFiles; \
	fi
	@scripts/cmake-configure $(WINDOWS_DIR) $(WINDOWS_BUILD_FLAGS) \
		-DCMAKE_TOOLCHAIN_FILE=$(abspath $(WINDOWS_DIR))/qt/lib/cmake/Qt6/qt.toolchain.cmake \
		-DQT_CHAINLOAD_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64-x86_64.cmake) \
		-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
		-DQUILLBRIDGE_WINDOW=ON \
		-DQUILLBRIDGE_SQLITE_AMALGAMATION=$(abspath $(WINDOWS_DIR))/sqlite \
		-DQUILLBRIDGE_CURL_FOR_WINDOWS=$(abspath $(WINDOWS_DIR))/curl \
		-DQUILLBRIDGE_NETTLE_FOR_WINDOWS=$(abspath $(WINDOWS_DIR))/nettle >/dev/null

# The Wine prefix is made before the build, whose test discovery runs the
# test programs under Wine with a time limit.
windows: windows-configure
	@scripts/wine-run --prepare
	@cmake --build $(WINDOWS_DIR) -j $(JOBS)

# The tests include the installer's, which installs it into a Wine prefix of
# its own.
test-windows: windows-installer
	@cd $(WINDOWS_DIR) && ctest --output-on-failure -j $(JOBS)

# build-windows/quillbridge-setup-<version>.exe: both programs, the licence
# and the notices, a Start-menu entry and an uninstaller.
windows-installer: windows
	@cmake --build $(WINDOWS_DIR) --target windows-installer

sanitize-build:
	@scripts/install-deps $(DEPS) fuzz
	@scripts/cmake-configure $(SANITIZE_DIR) $(LINE_TABLES_ONLY) \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILLBRIDGE_FUZZERS=ON -DQUILLBRIDGE_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)

sanitize: sanitize-build
	@cd $(SANITIZE_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# The window is left out: Qt's own libraries are not instrumented. Each
# test program runs as JOBS shards at once: the IMAP tests alone took 7
# minutes in one process on 2 cores.
tsan:
	@scripts/install-deps $(DEPS) fuzz
	@scripts/cmake-configure $(TSAN_DIR) $(LINE_TABLES_ONLY) -DQUILLBRIDGE_WINDOW=OFF \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILLBRIDGE_THREAD_SANITIZE=ON >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)
	@for tests in $(TSAN_TESTS); do \
	  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    scripts/run-sharded $(JOBS) $(TSAN_DIR)/bin/$$tests --gtest_brief=1 || exit 1; \
	done

fuzz: sanitize-build
	@$(SANITIZER_ENV) JOBS=$(JOBS) fuzz/run-fuzzers $(SANITIZE_DIR) $(FUZZ_SECONDS)

# Runs every benchmark, then fails when one of them missed its target.
bench: DEPS += bench
bench: build
	@status=0; \
	$(BUILD_DIR)/bin/quillbridge-microbench || status=1; \
	echo; $(BUILD_DIR)/bin/quillbridge-pace --work $(BUILD_DIR)/bench-runs || status=1; \
	echo; $(BUILD_DIR)/bin/quillbridge-bench --work $(BUILD_DIR)/bench-runs \
	  --messages $(BENCH_MESSAGES) --rounds $(BENCH_ROUNDS) || status=1; \
	echo; $(BUILD_DIR)/bin/quillbridge-imap-bench --work $(BUILD_DIR)/bench-runs || status=1; \
	exit $$status

# The C++ files against .clang-format (scripts/check-format --fix formats them).
check-format:
	@scripts/install-deps format
	@scripts/check-format

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_DIR) $(SANITIZE_DIR) $(TSAN_DIR)
