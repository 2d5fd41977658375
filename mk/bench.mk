# make bench: installs the benchmarks' packages (dialog, the peer baseline),
# builds, and runs the harness in bench/, which prints one table of medians
# with each figure's ratio against its baseline. Not part of make test.
.PHONY: bench

BENCH_RUNS ?= 15

# A build tree configured before bench/ existed has no bench targets yet.
$(BUILD)/bench/Makefile: bench/CMakeLists.txt $(BUILD)/Makefile
	cmake -S . -B $(BUILD)
	@touch $@

bench:
	@bash scripts/install-deps.sh bench
	@$(MAKE) --no-print-directory $(BUILD)/bench/Makefile $(BUILD)/quelt
	$(BUILD)/bench/quelt_bench --runs $(BENCH_RUNS)
