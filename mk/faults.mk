# make faults: the fault tests of tests/faults/ against the built program:
# crash points of F10 under strace, real file-system faults (full disk,
# read-only mount, no write permission, odd kinds of KORVANE.INI) and hostile
# start-up files. Parts the machine does not allow are skipped with the
# reason; so are the strace parts when strace cannot be installed.
.PHONY: faults

TEST_EXTRA += faults

faults:
	@bash scripts/install-deps.sh faults || echo "faults: going on without them; what needs them is skipped"
	@$(MAKE) --no-print-directory $(BUILD)/quelt
	bash tests/support/suite_runner.sh faults $(BUILD)/quelt
