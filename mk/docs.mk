# Install, the Debian package and their checks: `make install PREFIX=DIR`,
# `make package` (the .deb lands in $(BUILD)/), and `doc-check` and
# `package-check`, which make test runs at its end. cpack runs under umask
# 022: the members of the .deb take their modes from the files it writes.
.PHONY: install package doc-check package-check

TEST_EXTRA += doc-check package-check

# A build tree configured before cmake/Packaging.cmake existed has no install
# rules and no CPack set-up: configure it again (the cache is kept).
$(BUILD)/CPackConfig.cmake: cmake/Packaging.cmake | deps $(BUILD)/Makefile
	cmake -S . -B $(BUILD)
	@touch $@

install: $(BUILD)/CPackConfig.cmake
	@$(MAKE) --no-print-directory $(BUILD)/quelt
	cmake --install $(BUILD) --prefix $(abspath $(PREFIX))

package: $(BUILD)/CPackConfig.cmake
	@$(MAKE) --no-print-directory $(BUILD)/quelt
	rm -f $(BUILD)/quelt_*.deb
	cd $(BUILD) && umask 022 && cpack -G DEB
	@ls $(BUILD)/quelt_*.deb

doc-check: $(BUILD)/quelt
	bash tests/packaging/doc_check.sh $(BUILD)

# lintian for the package check comes with the group `package`.
package-check: package
	@bash scripts/install-deps.sh package
	MAKE="$(MAKE)" bash tests/packaging/package_check.sh $(BUILD)
