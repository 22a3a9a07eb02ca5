# Top-level entry points. `make test` and `make run` do all the set-up on a
# fresh Debian machine (packages, configure, build).
BUILD ?= build
JOBS  ?= $(shell nproc)
# CI builds the code without debug information, which takes about a quarter
# of the compile time and serves no one on a CI run, optimised at -O1, which
# takes a third less than -O2 (the code is the same; `make test` outside CI
# tests it as `make run` builds it), and without the benchmarks, whose
# figures mean nothing there (KAVO_BENCHMARKS, CMakeLists.txt).
ifeq ($(CI),true)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" -DKAVO_BENCHMARKS=OFF
else
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: all deps configure build test run sanitize clean

all: build

# Quiet when every package is there.
deps:
	@scripts/install-deps

# CMake runs when the build folder is not configured yet or was configured
# with other flags (ninja itself runs it again when a CMakeLists changes).
configure: deps
	@if [ ! -f $(BUILD)/build.ninja ] || [ "$$(cat $(BUILD)/.kavo-cmake-flags 2>/dev/null)" != '$(CMAKE_FLAGS)' ]; then \
	  cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) && echo '$(CMAKE_FLAGS)' > $(BUILD)/.kavo-cmake-flags; \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# ctest counts two processors for each test that starts no server family
# and one for a family test (cmake/KavoTest.cmake), so it is given twice the
# host's: as many short tests run at once as there are cores, and a family
# test, which mostly waits, leaves room for one beside it.
# The ten slowest tests follow the run's result, passed or failed (from the
# run's JUnit file); make's status is ctest's.
test: build
	rm -f $(abspath $(BUILD))/Testing/ctest-junit.xml
	cd $(BUILD) && ctest --output-on-failure -j $$(( $(JOBS) * 2 )) --timeout 600 --resource-spec-file $(CURDIR)/cmake/test-resources.json \
	  --output-junit $(abspath $(BUILD))/Testing/ctest-junit.xml; \
	status=$$?; $(CURDIR)/scripts/slowest-tests $(abspath $(BUILD)) 10; exit $$status

# The same build, without ninja's lines of a tree that is up to date, so
# that a second `make run` prints only what scripts/run says.
run: configure
	@{ cmake --build $(BUILD) -j $(JOBS) 2>&1; echo $$? > $(BUILD)/.kavo-build-status; } | \
	  grep -v -e '^ninja: no work to do\.$$' -e '^\[0/[0-9]*\] Re-checking globbed directories\.\.\.$$' || true
	@exit "$$(cat $(BUILD)/.kavo-build-status)"
	@KAVO_PORT=$(PORT) scripts/run $(BUILD)

# The client built with AddressSanitizer and UndefinedBehaviorSanitizer in
# a build folder of its own, walked through every page, drill-downs and
# resizes against make run's server family and closed
# (scripts/sanitize-walk): fails when a sanitizer reports anything or the
# close prints a warning. Not part of make test: the sanitizer build of the
# client alone takes longer than CI's whole budget allows.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_PORT ?= 7401
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-omit-frame-pointer
sanitize: build
	@if [ ! -f $(SANITIZE_BUILD)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVO_BENCHMARKS=OFF -DKAVO_WERROR=OFF \
	    "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_C_FLAGS=$(SANITIZE_FLAGS)" \
	    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"; \
	fi
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target KAVO
	scripts/sanitize-walk $(BUILD) $(SANITIZE_BUILD) $(SANITIZE_PORT)

clean:
	rm -rf $(BUILD)
