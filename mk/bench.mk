# make bench: installs the benchmarks' packages (dialog and nano, the peers),
# builds, and runs the harness in bench/, which prints a table of medians
# with each figure's ratio against its baseline. Not part of make test.
.PHONY: bench

BENCH_RUNS ?= 15

bench:
	@bash scripts/install-deps.sh bench
	@$(MAKE) $(BUILD)/quelt
	cmake --build $(BUILD) --target quelt_bench -j $(JOBS)
	$(BUILD)/bench/quelt_bench --runs $(BENCH_RUNS)
