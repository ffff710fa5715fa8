# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
# Warnings as errors: CI asks for ON (.ci/run). Left off here, `make run` and
# `make test` configure the same build with the same flags and so compile
# every object once.
WERROR ?= OFF

.PHONY: all deps configure build run test clean ci

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOURBUCH_WERROR=$(WERROR) >/dev/null

# Run as a make of its own, so make does not announce every directory.
build: configure
	@env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build $(BUILD) -j$(JOBS)

# Only the program and what makes its demo database; short progress lines.
run: deps
	@bash scripts/run.sh $(BUILD) $(JOBS) $(WERROR)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# Everything CI checks: format, tests, sanitizers, fuzzing (.ci/run).
ci:
	@JOBS=$(JOBS) bash .ci/run

clean:
	rm -rf $(BUILD)

# Speed and memory beside the peers on a full demo database; not a test.
.PHONY: bench
bench: configure
	@cmake --build $(BUILD) -j$(JOBS) --target tourbuch-bench
	@$(BUILD)/bench/tourbuch-bench
