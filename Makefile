# Top-level entry points. `make test` and `make run` do all the set-up on a
# fresh Debian machine (packages, configure, build).
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test run clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 --resource-spec-file $(CURDIR)/cmake/test-resources.json

run: build
	KAVO_PORT=$(PORT) scripts/run $(BUILD)

clean:
	rm -rf $(BUILD)
