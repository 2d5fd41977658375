# make faults: the fault tests of tests/faults/ against the built program,
# with their closing table of figures: crash points of F10 under strace, real
# file-system faults (full disk, read-only mount, no write permission, odd
# kinds of KORVANE.INI) and hostile start-up files. Parts the machine does not
# allow are skipped with the reason. make test runs them through CTest
# (label faults).
.PHONY: faults

faults: test-deps $(BUILD)/quelt
	bash tests/support/suite_runner.sh faults $(BUILD)/quelt || [ $$? -eq 77 ]
