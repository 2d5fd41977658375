# QUELT: the two commands are `make run` and `make test`; both install what
# the build needs first when it is missing.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps run test asan-tests clean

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
	bash tests/terminal/run.sh $(BUILD)

# The unit and scripted whole-run tests again under ASan and UBSan; any
# report fails the run.
asan-tests: deps
	cmake -S . -B $(ASAN_BUILD) -DQUELT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DQUELT_WERROR=$(if $(CI),ON,OFF)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

FORCE:
