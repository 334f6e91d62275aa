# Quillbridge's front door: `make run` and `make test`.
BUILD_DIR  ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# The package lists of scripts/packages/ that building and testing need.
DEPS       ?= core

# make bench: the store's size and the timed runs of each contender.
BENCH_MESSAGES ?= 20000
BENCH_ROUNDS   ?= 5

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@scripts/install-deps $(DEPS)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run-demo $(BUILD_DIR)

# Runs every benchmark, then fails when one of them missed its target.
bench: DEPS += bench
bench: build
	@status=0; \
	$(BUILD_DIR)/bin/quillbridge-microbench || status=1; \
	echo; $(BUILD_DIR)/bin/quillbridge-pace --work $(BUILD_DIR)/bench-runs || status=1; \
	echo; $(BUILD_DIR)/bin/quillbridge-bench --work $(BUILD_DIR)/bench-runs \
	  --messages $(BENCH_MESSAGES) --rounds $(BENCH_ROUNDS) || status=1; \
	exit $$status

clean:
	rm -rf $(BUILD_DIR)
