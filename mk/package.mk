# Install, the Debian package and their checks: `make install PREFIX=DIR`,
# `make package` (the .deb lands in $(BUILD)/), and `doc-check` and
# `package-check`. make test runs both checks through CTest (label packaging).
# cpack runs under umask 022: the members of the .deb take their modes from
# the files it writes.
.PHONY: install package doc-check package-check

install: $(BUILD)/quelt
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(abspath $(PREFIX))

# cpack packages what is built, so everything is built first; dpkg-dev and
# file give the package its dependencies.
package: $(BUILD)/quelt
	@bash scripts/install-deps.sh package
	cmake --build $(BUILD) -j $(JOBS)
	rm -f $(BUILD)/quelt_*.deb
	cd $(BUILD) && umask 022 && cpack -G DEB
	@ls $(BUILD)/quelt_*.deb

doc-check: test-deps $(BUILD)/quelt
	bash tests/packaging/doc_check.sh $(BUILD)

package-check: test-deps package
	MAKE="$(MAKE)" bash tests/packaging/package_check.sh $(BUILD)
