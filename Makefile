# QUELT: the two commands are `make run` and `make test`; both install what
# they need first when it is missing: make run the compiler, CMake and
# ncurses, make test the test tools as well.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
WERROR = $(if $(CI),ON,OFF)
# The makes that cmake --build starts under this one show the build's
# progress, not make's "Entering directory" bookkeeping.
MAKEFLAGS += --no-print-directory

.PHONY: all deps test-deps tests-built run test asan-tests fuzz clean FORCE

all: $(BUILD)/quelt

deps:
	@bash scripts/install-deps.sh
test-deps:
	@bash scripts/install-deps.sh test

# A build tree is configured once; `cmake --build` runs CMake again by itself
# when a CMakeLists.txt changes. The program alone needs no test packages, so
# a tree that make test has not configured builds without the tests.
$(BUILD)/quelt: deps FORCE
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF -DQUELT_WERROR=$(WERROR)
	cmake --build $(BUILD) --target quelt -j $(JOBS)

# Everything, tests included; a tree configured without them gets them now.
tests-built: test-deps
	@grep -qx 'BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || \
	  cmake -S . -B $(BUILD) -DBUILD_TESTING=ON -DQUELT_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

run: $(BUILD)/quelt
	@mkdir -p run
	cd run && $(abspath $(BUILD))/quelt

# Every CTest test of the build tree (labels unit, fuzz, structure,
# terminal, faults, packaging), then the unit and fuzz tests again under ASan
# and UBSan. CTest shows a script that skipped some of its parts as passed:
# the scripts add each part they skipped, with the reason, to SKIPPED, which
# is listed at the end, or after CTest's summary when a test failed.
SKIPPED = $(abspath $(BUILD))/skipped-parts.txt
list_skipped = if [ -s $(SKIPPED) ]; then echo; echo "Skipped on this machine, and why:"; sort $(SKIPPED) | sed 's/^/  /'; fi
test: tests-built
	@rm -f $(SKIPPED)
	@echo "cd $(BUILD) && ctest --output-on-failure -j $(JOBS)"; \
	  cd $(BUILD) && QUELT_SKIPPED=$(SKIPPED) ctest --output-on-failure -j $(JOBS) || { $(list_skipped); exit 1; }
	@$(MAKE) asan-tests
	@$(list_skipped)

# The unit tests and the fuzz corpus replay under ASan and UBSan; any report
# fails the run.
asan-tests: test-deps
	cmake -S . -B $(ASAN_BUILD) -DQUELT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DQUELT_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -L '^(unit|fuzz)$$'

# Each fuzz target of FUZZ_TARGETS (all of them unless named) for
# FUZZ_SECONDS (libFuzzer, clang, ASan+UBSan). New inputs go to
# build-fuzz/corpus; crashers are written to fuzz/corpus/<target>/ so they
# are replayed by make test from then on. A crash, a failed property or a
# leak fails the make once every target has run; each target's whole report
# stays in build-fuzz/<target>.log.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))
fuzz:
	@bash scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DQUELT_FUZZ=ON -DQUELT_SANITIZE=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@failed=; for name in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name; log=$(FUZZ_BUILD)/$$name.log; \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  status=0; $(FUZZ_BUILD)/$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=fuzz/corpus/$$name/ $(FUZZ_BUILD)/corpus/$$name fuzz/corpus/$$name >$$log 2>&1 || status=$$?; \
	  grep -E '^(stat::number_of_executed_units|Done|==.*ERROR|SUMMARY:)|property failed|Test unit written' $$log; \
	  if [ $$status -ne 0 ]; then echo "== $$name FAILED (exit $$status), the report: $$log"; failed="$$failed $$name"; fi; \
	done; \
	if [ -n "$$failed" ]; then echo "make fuzz: findings in$$failed" >&2; exit 1; fi

# Further targets (bench, faults, install, package) live in mk/.
-include $(wildcard mk/*.mk)

# Every tree the targets above make, and make run's working directory.
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) run

FORCE:
