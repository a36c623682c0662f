# Two commands for a fresh Debian 12 machine:
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run every test
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: run test build deps bench package clean fuzz manual

deps:
	@tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

# The manual is made once when there is none; a test that fails stops only the
# manual, never the program (tried again after the next build).
run: build
	@[ -f $(BUILD)/manual/index.html ] || [ $(BUILD)/manual.failed -nt $(BUILD)/vorlane ] || \
		$(MAKE) --no-print-directory manual || touch $(BUILD)/manual.failed
	@[ -f $(BUILD)/manual/index.html ] || echo "用户手册没有做成（有窗口测试没有通过），程序照常启动；要做手册，请运行 make manual，修好它报告的测试。" >&2
	@tools/register-odbc-driver.sh
	@tools/run.sh $(BUILD)/vorlane

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -j2

bench: build
	cmake --build $(BUILD) --target benchmarks

# The user manual in $(BUILD)/manual: the pages of docs/manual with the
# pictures of the windows that the GUI tests write, which run first.
manual: build
	cd $(BUILD) && ctest -R '^tst_manual$$' --output-on-failure --timeout 600 -j2

# The Debian package vorlane_<version>_<arch>.deb, written into $(BUILD); it
# carries the manual.
package: manual
	cmake --build $(BUILD) --target package

# The readers of files handed to the program, under libFuzzer with the address
# and undefined-behaviour sanitizers: built with clang in $(FUZZ_BUILD), each
# run for FUZZ_SECONDS; fails on any finding. See fuzz/run.sh.
fuzz:
	@tools/install-deps.sh --fuzz
	@[ -f $(FUZZ_BUILD)/build.ninja ] || cmake -S . -B $(FUZZ_BUILD) -G Ninja -DVORLANE_FUZZ=ON \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14
	nice -n 15 cmake --build $(FUZZ_BUILD) --target fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TARGETS="$(FUZZ_TARGETS)" fuzz/run.sh $(FUZZ_BUILD)

# Removes only the build folder; the program's data (see README) is never touched.
clean:
	rm -rf $(BUILD)
