# QUELT: the two commands are `make run` and `make test`; both install what
# the build needs first when it is missing.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps run test unit-tests terminal-tests clean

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
	bash tests/terminal/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

FORCE:
