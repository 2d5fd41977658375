# QUELT: the two commands are `make run` and `make test`; both install what
# the build needs first when it is missing.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps run test asan-tests fuzz clean

all: $(BUILD)/quelt

deps:
	@bash scripts/install-deps.sh

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DQUELT_WERROR=$(if $(CI),ON,OFF)

$(BUILD)/quelt: deps $(BUILD)/Makefile FORCE
	cmake --build $(BUILD) -j $(JOBS)

run: $(BUILD)/quelt
	@mkdir -p run
	cd run && ../$(BUILD)/quelt

test: $(BUILD)/quelt
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory asan-tests
	bash tests/support/suite_runner.sh terminal $(BUILD)/quelt
	@for extra in $(TEST_EXTRA); do $(MAKE) --no-print-directory $$extra || exit 1; done

# The unit and scripted whole-run tests again under ASan and UBSan; any
# report fails the run.
asan-tests: deps
	cmake -S . -B $(ASAN_BUILD) -DQUELT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DQUELT_WERROR=$(if $(CI),ON,OFF)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (libFuzzer, clang, ASan+UBSan). New
# inputs go to build-fuzz/corpus; crashers are written to fuzz/corpus/<target>/
# so they are replayed by make test from then on.
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz
fuzz:
	@bash scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DQUELT_FUZZ=ON -DQUELT_SANITIZE=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; for target in $(FUZZ_BUILD)/*_fuzz; do \
	  name=$$(basename $$target _fuzz); mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  $$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=fuzz/corpus/$$name/crash- \
	    $(FUZZ_BUILD)/corpus/$$name fuzz/corpus/$$name 2>&1 | grep -E '^(stat::number_of_executed_units|Done|==.*ERROR)|property failed' || true; \
	done

# Further targets (bench, faults, install, package) live in mk/; a fragment
# adds its own checks to make test through TEST_EXTRA.
-include $(wildcard mk/*.mk)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

FORCE:
